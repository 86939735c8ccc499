/*
 * Counts characters by their bytes and renders paths for display, with quoted_path escaping what
 * path_to_text has already decoded.
 */
#include "src/commands/text.h"

#include "base/utf8.h"

#include <cstring>
#include <iterator>
#include <system_error>

namespace quorla::commands {

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) {
    // Continuation bytes look like 10xxxxxx and are skipped: "é", bytes C3 A9, counts once, for
    // C3.
    if ((byte & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::string path_to_text(const std::filesystem::path& path) {
  return base::utf8_lossy(path.native());
}

std::string quoted_path(const std::filesystem::path& path) {
  std::string quoted = "\"";
  for (char c : path_to_text(path)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace quorla::commands
