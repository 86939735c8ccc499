#include "src/commands/text.h"

#include <utf8.h>

#include <cstring>
#include <iterator>
#include <system_error>

namespace quorla::commands {

bool is_valid_utf8(std::string_view text) {
  return utf8::is_valid(text.begin(), text.end());
}

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (unsigned char byte : text) {
    if ((byte & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

std::string path_to_text(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  std::string text;
  utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(text), 0xFFFD);
  return text;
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

std::string os_description(int error_number) {
  return std::error_code(error_number, std::generic_category()).message();
}

}  // namespace quorla::commands
