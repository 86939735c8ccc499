// The window-state extension of the shell: restores each tracked window's saved size, position,
// maximised, full-screen and decoration state before the window is first shown, and saves the
// state of all tracked windows on request. Windows on the deny list are neither restored nor
// saved, and their entries never stay in the file.
//
// Start-up registers it third, before any window exists:
//   builder.extension(window_state_extension({.denylist = {"quick-pane"}}));
// and, on the close request of "main" (run event WindowCloseRequested, main thread):
//   if (auto saved = save_window_state(app, kStateAll); !saved) log the saved.error() text.
// The file is App::config_dir() / ".window-state.json".
//
// Page commands (as the permission set grants them): plugin:window-state|filename,
// plugin:window-state|save_window_state {flags}, plugin:window-state|restore_state {label, flags}.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "platform/extensions/window_state/window_state_file.h"
#include "platform/shell/app.h"

namespace quorla::ext::window_state {

struct WindowStateOptions {
  std::string file_name = kWindowStateFileName;
  std::uint32_t flags = kStateAll;  // what is restored before the first show
  std::vector<std::string> denylist;
};

shell::Extension window_state_extension(WindowStateOptions options = {});

// Writes the state of every open tracked window (main thread). The error is a text for the log;
// it is also the answer when the extension was never registered.
std::expected<void, std::string> save_window_state(const shell::App& app, std::uint32_t flags);

}  // namespace quorla::ext::window_state
