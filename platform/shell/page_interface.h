// The script injected at document start into the shell's own pages: it defines the frozen
// `window.__QUORLA_IPC__` and the delivery entry the shell calls with arguments.
#pragma once

#include <string>
#include <string_view>

namespace quorla::shell {

// The name of the script message handler the page interface posts to.
inline constexpr const char* kMessageHandler = "quorla";

// The script for a window; `label` must be a valid window label (it is written as a JSON text).
std::string page_interface_script(std::string_view label);

// Letters, digits, '-', '_', '/' and ':', at most 64 characters.
bool is_valid_label(std::string_view label);

}  // namespace quorla::shell
