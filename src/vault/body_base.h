// The base of a body update: a short token naming the note text an edit was made from, so that
// an edit made from a text the file no longer holds (another program changed it meanwhile) is
// refused instead of written over the other program's text. The page computes the same token:
// XXH32 (seed 0) over the UTF-8 bytes of the text with CR and CRLF line ends as line feeds and
// the line feeds at both ends removed, as 8 lower-case hexadecimal digits. Leading and final
// line breaks are left out because a body write keeps the file's own.
#pragma once

#include <string>
#include <string_view>

namespace quorla::vault {

std::string body_base_of(std::string_view body);

}  // namespace quorla::vault
