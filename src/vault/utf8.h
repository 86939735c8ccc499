// UTF-8 decoding that never fails: each maximal invalid byte sequence becomes one U+FFFD, the
// replacement character, the way file names that are not valid UTF-8 are shown everywhere.
#pragma once

#include <string>
#include <string_view>

namespace quorla::vault {

std::u32string decode_utf8_lossy(std::string_view bytes);

// The same text re-encoded as valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

}  // namespace quorla::vault
