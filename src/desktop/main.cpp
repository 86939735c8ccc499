// The executable's entry: everything happens in run().
#include "src/lib.h"

int main(int argc, char** argv) {
  return quorla::run(argc, argv);
}
