// A field update edits the front matter where the update changes it. The user's block keeps its
// comments, blank lines, quoting, list style and line endings everywhere else: only the lines of
// an entry whose value changes are written again, a removed entry's lines go, and a new entry is
// added after the last one.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "src/vault/yaml.h"

namespace quorla::vault {

// One entry as YAML lines ending in "\n"; `last` when no entry follows it.
using EntryEmitter =
    std::function<std::expected<std::string, std::string>(const yaml::Entry&, bool last)>;

// `lines` are the block's lines between its opening and closing "---" lines, each with its line
// ending; `current` is what they read as, `wanted` what they must read as after the update:
// `current` with values replaced in place, entries removed and new ones appended. The edited
// lines, or nothing when the block's form does not allow a line edit (a flow mapping, a key that
// is not a plain one-line scalar, line breaks other than "\n" and "\r\n", entries in another
// order); the caller then writes the block anew and must check that the result reads as `wanted`.
std::optional<std::string> edit_frontmatter_lines(std::string_view lines,
                                                  const yaml::Mapping& current,
                                                  const yaml::Mapping& wanted,
                                                  const EntryEmitter& emit);

}  // namespace quorla::vault
