// How a new body is put into a file whose body it replaces. The reader hands out the body without
// its leading empty lines, without its last line ending and with line feeds for line ends; the
// page sends a new text in that form. Writing that text as it is would drop what the user never
// saw and never changed. The new bytes keep the old body's leading empty lines, its final line
// ending and the bytes of every line the new text leaves as it was; new line ends take the
// body's convention (CRLF where most of its lines end so). Reading the result gives back the new
// text exactly, for every text the reader can give (one that does not start with a line feed).
// An empty old body has no frame to keep: the new text is written as it is sent (a new task's
// notes, the quick pane's text).
#pragma once

#include <string>
#include <string_view>

namespace quorla::vault {

// The bytes that replace `old_body` (the body's bytes as the file holds them) so that the file
// reads back as `new_body`. `file_text` is the whole file, whose first line ending decides the
// convention of a body that has none.
std::string fit_body(std::string_view old_body, std::string_view new_body,
                     std::string_view file_text);

}  // namespace quorla::vault
