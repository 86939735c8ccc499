// JSON texts in ASCII only. Every character beyond ASCII is written as a \u escape (a surrogate
// pair above U+FFFF), which JSON allows wherever such a character may stand, so a reader decodes
// exactly the same values. A web page's engine keeps an ASCII text at one byte per character all
// the way, where a single wider character would make it carry the whole text at two.
#pragma once

#include <string>
#include <string_view>

namespace quorla::base {

// Appends the escape of one code point beyond ASCII (at most U+10FFFF): `\uXXXX`, lower-case
// hexadecimal as JSON encoders write it, or two of them for a surrogate pair.
void append_json_escape(std::string& out, char32_t code_point);

// True when no byte has its high bit set.
bool is_ascii(std::string_view text);

// The JSON text with every character beyond ASCII escaped; a text that is ASCII already comes
// back as it was given, without a copy. Bytes that are not valid UTF-8 cannot stand in a JSON
// text: each invalid sequence becomes \ufffd, the replacement character.
std::string ascii_json(std::string text);

}  // namespace quorla::base
