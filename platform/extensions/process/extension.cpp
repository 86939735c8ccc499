/*
 * Restarts the application in two steps: the command records the request and asks the app to exit,
 * and the Exit event then replaces the process. Setup, command and event handler share one State
 * through a shared_ptr. Its invocation is filled during setup, and without one the command is
 * refused.
 */
#include "platform/extensions/process/extension.h"

#include <memory>

#include "base/log.h"
#include "platform/extensions/process/restart.h"

namespace quorla::ext::process {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::process";

struct State {
  std::optional<Invocation> invocation;
  bool restart_requested = false;
};

}  // namespace

shell::Extension process_extension() {
  auto state = std::make_shared<State>();
  shell::Extension extension;
  extension.name = "process";
  extension.setup = [state](shell::App&,
                            const nlohmann::json&) -> std::expected<void, std::string> {
    // Read at start: once an update has replaced the executable, /proc/self/exe no longer
    // names the file at the path.
    auto invocation = current_invocation();
    if (invocation) {
      state->invocation = std::move(*invocation);
    } else {
      // Setup still succeeds, so a failure here costs only the restart command.
      log::warn(kTarget, "restart will not be possible: {}", invocation.error());
    }
    return {};
  };
  extension.commands["restart"] = [state](shell::App& app, shell::PluginCall, shell::Reply reply) {
    if (!state->invocation) {
      return reply.reject_text("Could not restart: the running executable is unknown");
    }
    // Set before exit() so that the Exit handler finds it; an ordinary quit leaves it false and
    // starts nothing.
    state->restart_requested = true;
    log::info(kTarget, "restarting");
    app.exit(0);
    reply.resolve(nullptr);
  };
  extension.on_event = [state](shell::App&, const shell::RunEvent& event) {
    if (event.kind != shell::RunEvent::Kind::Exit || !state->restart_requested) {
      return;
    }
    // restart() returns only when it failed, so this line logs nothing after a success.
    log::error(kTarget, "{}", restart(*state->invocation));
  };
  return extension;
}

}  // namespace quorla::ext::process
