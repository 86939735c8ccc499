// UTF-8 text: validation, decoding that never fails, and trimming of Unicode white space.
// Lossy decoding turns each maximal invalid byte sequence into one U+FFFD, the replacement
// character, the way file names that are not valid UTF-8 are shown everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorla::base {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

std::u32string decode_utf8_lossy(std::string_view bytes);

// Decodes the character at bytes[i] (i < size) and moves i past it. An invalid sequence gives
// U+FFFD and moves past its maximal valid prefix, at least one byte.
char32_t decode_utf8_at(std::string_view bytes, std::size_t& i);

// The same text re-encoded as valid UTF-8.
std::string utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// Unicode White_Space (ASCII blanks and line breaks, NEL, no-break and ideographic spaces and
// the rest of the set) at the start or the end of valid UTF-8 text: the length in bytes of the
// one character there, or 0.
std::size_t leading_space_length(std::string_view text);
std::size_t trailing_space_length(std::string_view text);

// The text without Unicode white space at its end, or at both ends.
std::string_view trim_end(std::string_view text);
std::string_view trim(std::string_view text);

}  // namespace quorla::base
