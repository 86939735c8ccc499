// The deep-link extension of the shell: links of the application's URL schemes (the settings
// {"desktop": {"schemes": ["quorla"]}} of the hosting configuration) that arrive as launch
// arguments reach the pages as the event "deep-link://new-url" with the list of links as its
// payload; plugin:deep-link|get_current answers the last list, or null before any arrived.
//
// Start-up registers it second, with this process's arguments:
//   builder.extension(deep_link_extension(std::vector<std::string>(argv + 1, argv + argc)));
// The links of the first launch only become the current list (no page listens yet); those of
// every later launch are handed over by the single-instance extension through
// handle_deep_link_args.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/app.h"

namespace quorla::ext::deep_link {

shell::Extension deep_link_extension(std::vector<std::string> launch_args);

// Takes the links among `args` (any thread): they become the current list and are emitted as
// "deep-link://new-url". Returns the links found; none when the extension is not registered.
std::vector<std::string> handle_deep_link_args(const shell::App& app,
                                               const std::vector<std::string>& args);

inline constexpr const char* kDeepLinkEvent = "deep-link://new-url";

}  // namespace quorla::ext::deep_link
