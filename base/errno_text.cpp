#include "base/errno_text.h"

#include <array>
#include <cstring>

namespace quorla::base {

std::string errno_text(int error) {
  std::array<char, 256> buffer{};
  // GNU strerror_r: returns the text, which may or may not live in the buffer.
  return strerror_r(error, buffer.data(), buffer.size());
}

}  // namespace quorla::base
