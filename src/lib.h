// The program's entry and life cycle: assembling the application on the shell, the set-up step
// once the event loop is ready, the run-event handler for the close of "main", and the
// single-instance callback. This is where the system's own code meets the platform layer.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/shell/app.h"

namespace quorla {

inline constexpr const char* kLibLogTarget = "quorla_desktop_lib";

// Builds the application and runs its event loop; returns the process's exit code.
int run(int argc, char** argv);

// The set-up hook: shortcut, quick pane, and the vault from the preferences.
std::expected<void, std::string> setup_app(shell::App& app);

// Reacts only to the close request of "main": saves the window state, hides the quick pane and
// releases the global shortcuts. The close itself goes ahead.
void on_run_event(shell::App& app, const shell::RunEvent& event);

// A later launch of the program: brings "main" to the front; its arguments are not used here.
void on_second_instance(shell::App& app, const std::vector<std::string>& args,
                        const std::string& cwd);

}  // namespace quorla
