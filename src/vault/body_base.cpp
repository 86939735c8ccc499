/*
 * Reduces a text to a form free of line-end differences and outer line feeds, then hashes that
 * form into a fixed-width token.
 */
#include "src/vault/body_base.h"

#include <xxhash.h>

#include <cstdint>

namespace quorla::vault {

std::string body_base_of(std::string_view body) {
  std::string text;
  text.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r') {
      text += '\n';
      // Takes the feed along with its return, so CRLF yields one line feed, not two.
      if (i + 1 < body.size() && body[i + 1] == '\n') {
        ++i;
      }
    } else {
      text += body[i];
    }
  }
  const std::size_t first = text.find_first_not_of('\n');
  std::string_view trimmed;
  if (first != std::string::npos) {
    trimmed = std::string_view(text).substr(first, text.find_last_not_of('\n') + 1 - first);
  }
  std::uint32_t hash = XXH32(trimmed.data(), trimmed.size(), 0);
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string token(8, '0');
  // Fills from the right, lowest four bits first, so 0x1a gives "0000001a".
  for (std::size_t i = 8; i-- > 0; hash >>= 4) {
    token[i] = kDigits[hash & 0xF];
  }
  return token;
}

}  // namespace quorla::vault
