// Writes the pages' typed client from the command table: quorla-bindgen OUTPUT.ts
#include <cstdio>
#include <fstream>
#include <iostream>

#include "src/bindings/command_table.h"
#include "src/bindings/typescript.h"

// Exits with 2 for a wrong argument count, 1 when the output cannot be written and 0 on success.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorla-bindgen OUTPUT.ts\n";
    return 2;
  }
  std::string text = quorla::bindings::generate_typescript(quorla::bindings::build_command_list());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffer, so the test below also catches a late write failure.
  out.close();
  if (!out) {
    std::cerr << "quorla-bindgen: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
