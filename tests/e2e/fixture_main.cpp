// The application with the fixture pages and test commands, for the end-to-end suite: the same
// shell and hosting configuration as quorla-desktop, with tests/e2e/fixture-dist as its assets.
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/log.h"
#include "config/app/context.h"
#include "platform/extensions/deep_link/extension.h"
#include "platform/extensions/log/extension.h"
#include "platform/extensions/single_instance/extension.h"
#include "platform/extensions/window_state/extension.h"
#include "platform/shell/app.h"

namespace quorla::e2e {
const shell::AssetTable& fixture_assets();
}

namespace {

using quorla::shell::App;
using quorla::shell::Reply;
using quorla::shell::Request;

// echo answers its arguments; echo_later answers from a worker thread; fail rejects with a
// record; silent drops its reply without answering; count_to sends 1..n through a channel from a
// worker thread; native_emit emits an event from the native side; tasks answers 10,000
// task records (about 5 MB).
void test_commands(App& app, Request request, Reply reply) {
  if (request.command == "echo")
    return reply.resolve(request.args);
  if (request.command == "echo_later") {
    // The detached thread may outlive this call, so its closure owns what it uses: the arguments
    // are moved in and the reply is copied.
    std::thread([args = std::move(request.args), reply] { reply.resolve(args); }).detach();
    return;
  }
  if (request.command == "fail") {
    return reply.reject(nlohmann::json{{"type", "fileNotFound"}, {"path", "/x"}});
  }
  // Neither resolve nor reject is called; this function's copy of the reply simply goes away on
  // return.
  if (request.command == "silent")
    return;
  if (request.command == "window_label")
    return reply.resolve(request.caller.window);
  if (request.command == "count_to") {
    // value() falls back to the default only for a missing key, and nlohmann throws when args is
    // not an object. Without a channel key, null is passed on.
    auto channel = app.channel(request.caller, request.args.value("channel", nlohmann::json()));
    if (!channel)
      return reply.reject_text(channel.error());
    int n = request.args.value("n", 0);
    // With n = 3 the channel carries 1, 2, 3, is closed, and the reply resolves with 3. With n at
    // 0 or below the loop sends nothing, but the close and the answer still follow.
    std::thread([channel = *channel, n, reply] {
      for (int i = 1; i <= n; ++i)
        channel.send(nlohmann::json(i));
      channel.close();
      // -1 lies outside 1..n, so a page that receives it has seen a value sent after the close.
      channel.send(nlohmann::json(-1));
      reply.resolve(n);
    }).detach();
    return;
  }
  if (request.command == "tasks") {
    // About 500 bytes of JSON per task, built once.
    static const nlohmann::json tasks = [] {
      nlohmann::json list = nlohmann::json::array();
      for (int i = 0; i < 10000; ++i) {
        // A brace list of pairs that each start with a string becomes a JSON object. The
        // remainders spread the tasks over 40 projects and 7 areas: task 41 gets Project 1 and
        // Area 6.
        list.push_back({{"id", std::to_string(1000000000000000 + i)},
                        {"path", "/home/user/vault/tasks/task-number-" + std::to_string(i) + ".md"},
                        {"title", "Task number " + std::to_string(i) + " with a longer title"},
                        {"status", "ready"},
                        {"createdAt", "2026-01-01T10:00:00Z"},
                        {"updatedAt", "2026-01-02T10:00:00Z"},
                        {"completedAt", nullptr},
                        {"due", "2026-02-01"},
                        {"scheduled", nullptr},
                        {"deferUntil", nullptr},
                        {"project", "[[Project " + std::to_string(i % 40) + "]]"},
                        {"area", "[[Area " + std::to_string(i % 7) + "]]"},
                        {"body", std::string(220, 'x')}});
      }
      return list;
    }();
    return reply.resolve(tasks);
  }
  if (request.command == "native_log") {
    auto text = request.args.value("text", std::string());
    // A missing level, or one other than warn, logs as info. The text is passed as an argument,
    // not as the format, so braces in it stay plain text.
    if (request.args.value("level", std::string()) == "warn") {
      quorla::log::warn("e2e", "{}", text);
    } else {
      quorla::log::info("e2e", "{}", text);
    }
    return reply.resolve(nullptr);
  }
  if (request.command == "native_emit") {
    app.emit(request.args.value("event", std::string()),
             request.args.value("payload", nlohmann::json()));
    return reply.resolve(nullptr);
  }
  reply.reject_text(quorla::shell::command_not_found(request.command));
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& arg : args) {
    if (arg == "--automation")
      automation = true;
  }
  auto context = quorla::config::build_app_context();
  // The context holds only a pointer, so the table must live as long as the application uses it.
  context.assets = &quorla::e2e::fixture_assets();

  // The start-up extensions, as the application registers them.
  std::error_code ec;
  // The claim comes before the build, so a launch that hands over exits without creating a window.
  // It also reads context.identifier, which must happen before context is moved into the builder.
  // current_path(ec) yields an empty path on failure instead of throwing.
  auto claimed = quorla::ext::single_instance::claim_single_instance(
      context.identifier, {args, std::filesystem::current_path(ec).string()});
  if (!claimed)
    return 1;
  if (claimed->handed_over())
    return 0;
  // The second launch's arguments and directory are ignored here. The posted work may run after
  // this callback has returned, so it captures app by value, and it does nothing if the main
  // window is gone.
  auto on_second_instance = [](App& app, std::vector<std::string>, std::string) {
    app.post([app] {
      if (auto main = app.window("main")) {
        main->set_focus();
        main->unminimize();
      }
    });
  };

  auto app = quorla::shell::Builder(std::move(context))
                 .automation(automation)
                 .extension(quorla::ext::single_instance::single_instance_extension(
                     std::move(*claimed), on_second_instance))
                 .extension(quorla::ext::deep_link::deep_link_extension(args))
                 .extension(quorla::ext::window_state::window_state_extension(
                     {.denylist = {"quick-pane"}}))
                 .extension(quorla::ext::log::log_extension())
                 .command_handler(test_commands)
                 .setup([](App& app) -> std::expected<void, std::string> {
                   // The pane is created hidden at start-up, and its label is the one on the
                   // window-state denylist above, so the two strings must stay the same.
                   quorla::shell::WindowOptions pane;
                   pane.label = "quick-pane";
                   pane.page = "quick-pane.html";
                   pane.title = "Quick Entry";
                   pane.visible = false;
                   if (auto made = app.create_window(pane); !made) {
                     return std::unexpected(made.error());
                   }
                   return {};
                 })
                 .build();
  if (!app)
    return 1;
  return app->run([](App& app, const quorla::shell::RunEvent& event) {
    // Only a close request for the main window saves the state. A failed save is logged and
    // nothing more.
    if (event.kind == quorla::shell::RunEvent::Kind::WindowCloseRequested &&
        event.window == "main") {
      if (auto saved = quorla::ext::window_state::save_window_state(
              app, quorla::ext::window_state::kStateAll);
          !saved)
        quorla::log::warn("e2e", "Failed to save window state: {}", saved.error());
    }
  });
}
