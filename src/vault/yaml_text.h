// How the front-matter writer puts one text into YAML. A text is written plain where YAML and the
// vault's reader both read it back as the same text; otherwise it is quoted or written as a
// literal block, so that every text survives a write and a read unchanged.
#pragma once

#include <string>
#include <string_view>

namespace quorla::vault::yaml_text {

enum class Style { plain, single_quoted, double_quoted, literal };

// Where a text sits decides which forms are open to it: a key must stay on one line, and the last
// value of a front matter loses its trailing line breaks when the block is trimmed on reading.
enum class Place { key, value, last_value };

// True when the plain form of `text` would read back as null, a boolean or a number.
bool reads_as_non_text(std::string_view text);

// The style the writer uses for `text` at `place`. `text` must be valid UTF-8.
Style choose_style(std::string_view text, Place place);

// Appends `text` in `style`. A literal block starts with its header ("|", "|-" or "|+") and puts
// each line on its own line, indented by `block_indent` blanks; empty lines get no blanks. The
// other styles stay on the current line. Nothing is appended after the text's last character
// except the line break that ends a literal block.
void append(std::string& out, std::string_view text, Style style, int block_indent);

}  // namespace quorla::vault::yaml_text
