// The one rule for "is this an entity file name", shared by the scanner and the watcher.
#pragma once

#include <string_view>

namespace quorla::vault {

// True when the last path component has the extension "md", exactly and in lower case: it holds
// a "." that is not its first character, and the text after its last "." is "md". So ".md",
// "NOTES.MD" and ".tmp-<uuid>" are not Markdown names; ".hidden.md" and "a.b.md" are.
inline bool has_markdown_extension(std::string_view path) {
  const auto slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && name.substr(dot + 1) == "md";
}

}  // namespace quorla::vault
