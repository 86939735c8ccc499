#include "src/lib.h"

#include <unistd.h>
#include <algorithm>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "base/log.h"
#include "config/app/context.h"
#include "platform/extensions/clipboard/extension.h"
#include "platform/extensions/deep_link/extension.h"
#include "platform/extensions/dialog/extension.h"
#include "platform/extensions/log/extension.h"
#include "platform/extensions/menu/extension.h"
#include "platform/extensions/notifications/dbus_notifier.h"
#include "platform/extensions/opener/extension.h"
#include "platform/extensions/opener/launch.h"
#include "platform/extensions/os/extension.h"
#include "platform/extensions/process/extension.h"
#include "platform/extensions/single_instance/extension.h"
#include "platform/extensions/updater/extension.h"
#include "platform/extensions/window_state/extension.h"
#include "src/bindings/dispatcher.h"
#include "src/bindings/startup_gate.h"
#include "src/commands/preferences.h"
#include "src/quick_pane_host/shell_quick_pane_host.h"
#include "src/stack_thread.h"

namespace quorla {
namespace {

constexpr std::size_t kConfigThreadStack = 8 * 1024 * 1024;
constexpr const char* kQuickPaneTarget = "quorla_desktop_lib::commands::quick_pane";

// The answer channel of the dispatcher over the shell's reply.
class ReplyResponder final : public bindings::Responder {
 public:
  explicit ReplyResponder(shell::Reply reply) : reply_(std::move(reply)) {}
  void resolve(std::string json_text) override { reply_.resolve_json(std::move(json_text)); }
  void reject(nlohmann::json error) override { reply_.reject(error); }
  std::string begin_frame() override { return shell::Reply::begin_envelope(); }
  void resolve_framed(std::string text) override { reply_.resolve_envelope(std::move(text)); }
  void resolve_shared(std::shared_ptr<const std::string> json_text) override {
    reply_.resolve_shared(std::move(json_text));
  }

 private:
  shell::Reply reply_;
};

// "vault-changed" and the like reach every window.
class ShellEventSink final : public vault::EventSink {
 public:
  explicit ShellEventSink(shell::App app) : app_(std::move(app)) {}
  std::expected<void, std::string> emit(std::string_view event,
                                        const nlohmann::json& payload) override {
    app_.emit(event, payload);
    return {};
  }

 private:
  shell::App app_;
};

class DesktopNotifier final : public commands::Notifier {
 public:
  DesktopNotifier()
      : dbus_("Quorla Desktop", [](const std::string& failure) {
          log::warn("quorla_desktop_lib::commands::notifications", "{}", failure);
        }) {}
  void show(const std::string& title, const std::optional<std::string>& body) override {
    dbus_.notify(title, body);
  }

 private:
  ext::notifications::DbusNotifier dbus_;
};

class DesktopOpener final : public commands::Opener {
 public:
  void open_path(const std::string& path, Done done) override {
    ext::opener::open_path(path, std::move(done));
  }
};

// At most this long after the main page has loaded does work wait for the page's tasks: a page
// that never asks for them (or whose answer never reaches it) holds nothing up for good.
constexpr guint kMainTasksWaitMs = 3000;

// What waits for the main window's page to have its tasks: the first answer to its list_tasks,
// every part of it taken. That page's script, its renders and its parsing of the tasks' parts
// share one web process (and its main thread) with every other page of the app. Main thread only.
class MainPageTasks {
 public:
  void then(std::function<void()> task) {
    if (arrived_)
      task();
    else
      waiting_.push_back(std::move(task));
  }
  void arrived() {
    if (arrived_)
      return;
    arrived_ = true;
    for (auto& task : std::exchange(waiting_, {}))
      task();
  }

 private:
  bool arrived_ = false;
  std::vector<std::function<void()>> waiting_;
};

// What the set-up step and the run-event handler share with the dispatcher, for the life of
// the process (managed state of the application).
struct Runtime {
  std::shared_ptr<bindings::Services> services;
  std::shared_ptr<desktop::ShellQuickPaneHost> quick_pane;
  std::shared_ptr<bindings::StartupGate> gate;
  std::shared_ptr<MainPageTasks> main_tasks = std::make_shared<MainPageTasks>();
};

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string working_directory() {
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  return ec ? std::string() : cwd.string();
}

#ifdef QUORLA_BENCH_COMMANDS
// Benchmark builds only: answers a JSON text of `bytes` bytes in ASCII through the same reply as
// every command, written into its envelope once, so that the page channel's own cost of an
// answer that large can be measured: one string, or with `items` a list of strings of about a
// kilobyte each, which travels in parts as a large list does. The items' texts differ from one
// another: a reply carries each distinct string it holds once, so a list of like items would
// make slices alike, and a part would carry one of them in place of all its slices' bytes.
void answer_bytes(const nlohmann::json& args, const shell::Reply& reply) {
  constexpr std::size_t kItemBytes = 1024;
  const auto bytes = args.value("bytes", std::size_t{2});
  if (bytes < 2 || bytes > (std::size_t{1} << 30)) {
    reply.reject_text("bytes must be from 2 to 2^30");
    return;
  }
  std::string text = shell::Reply::begin_envelope();
  text.reserve(text.size() + bytes + 1);
  if (!args.value("items", false) || bytes < kItemBytes + 2) {
    text += '"';
    text.append(bytes - 2, 'x');
    text += '"';
    reply.resolve_envelope(std::move(text));
    return;
  }
  // n items and their n - 1 commas within the brackets; the last item takes what is left over.
  const std::size_t count = (bytes - 2 + 1) / (kItemBytes + 1);
  const std::size_t left = bytes - 2 - (count * (kItemBytes + 1) - 1);
  // Each item is a run of a pseudo-random text of letters, from a place of its own: no two
  // slices of an answer below some megabytes are alike.
  constexpr std::size_t kStarts = 4093;
  std::string letters(kStarts + kItemBytes + left, 'a');
  std::uint32_t seed = 1;
  for (char& c : letters) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>('a' + (seed >> 24) % 26);
  }
  text += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0)
      text += ',';
    text += '"';
    text.append(letters, i * 7919 % kStarts, kItemBytes - 2 + (i + 1 == count ? left : 0));
    text += '"';
  }
  text += ']';
  reply.resolve_envelope(std::move(text));
}
#endif

[[noreturn]] void fatal(const std::string& message) {
  log::error(kLibLogTarget, "{}", message);
  std::fprintf(stderr, "quorla-desktop: %s\n", message.c_str());
  std::exit(1);
}

// The quick pane's global shortcut, from the preferences, and its hidden panel.
void prepare_quick_pane(desktop::ShellQuickPaneHost& host,
                        const commands::UserEnvironment& environment) {
  auto preferences = commands::load_preferences_from_disk(environment);
  std::string accelerator(commands::kDefaultQuickPaneShortcut);
  if (preferences && preferences->quick_pane_shortcut)
    accelerator = *preferences->quick_pane_shortcut;
  log::info(kLibLogTarget, "Registering quick pane shortcut: {}", accelerator);
  if (auto registered = commands::register_quick_pane_shortcut(host, accelerator); !registered) {
    // Without the shortcut the quick pane is still reachable from the page, so start-up goes
    // on rather than leaving the user with no application at all.
    log::error(kLibLogTarget, "Failed to register quick pane shortcut: {}", registered.error());
  }
  if (auto created = commands::create_quick_pane_panel(host); !created)
    log::error(kLibLogTarget, "Failed to create quick pane: {}", created.error());
}

struct AfterLoad {
  WebKitLoadEvent until;
  std::function<void()> task;
  gulong handler = 0;
};

void on_main_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* after = static_cast<AfterLoad*>(data);
  // A load that fails before it commits still finishes.
  if (event < after->until)
    return;
  auto task = std::move(after->task);
  g_signal_handler_disconnect(view, after->handler);  // frees `after`
  task();
}

// Runs `task` on the main thread once the main window's first page has reached `until`
// (committed: its navigation has begun; finished: it has loaded, or failed to), or at once when
// there is no main window to wait for.
void after_main_page(shell::App& app, WebKitLoadEvent until, std::function<void()> task) {
  auto main = app.window("main");
  WebKitWebView* view = main ? main->web_view() : nullptr;
  if (view == nullptr) {
    task();
    return;
  }
  auto* after = new AfterLoad{until, std::move(task)};
  after->handler = g_signal_connect_data(
      view, "load-changed", G_CALLBACK(on_main_load_changed), after,
      [](gpointer data, GClosure*) { delete static_cast<AfterLoad*>(data); }, GConnectFlags{});
}

// Counts the main page's tasks as arrived kMainTasksWaitMs from now, if they have not yet.
void cap_main_tasks_wait(std::shared_ptr<MainPageTasks> tasks) {
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, kMainTasksWaitMs,
      [](gpointer data) -> gboolean {
        static_cast<std::shared_ptr<MainPageTasks>*>(data)->get()->arrived();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<MainPageTasks>(std::move(tasks)),
      [](gpointer data) { delete static_cast<std::shared_ptr<MainPageTasks>*>(data); });
}

}  // namespace

std::expected<void, std::string> setup_app(shell::App& app) {
  log::info(kLibLogTarget, "Application starting up");
  log::debug(kLibLogTarget, "App handle initialized for package: {}",
             app.context().package.product_name);
  Runtime& runtime = app.state<Runtime>();
  const auto& environment = runtime.services->environment;

  // The global-shortcut extension: X11 key grabs behind the quick pane's host.
  auto host = desktop::ShellQuickPaneHost::create(app);
  if (!host)
    return std::unexpected(host.error());
  runtime.quick_pane = *host;
  runtime.services->quick_pane = *host;

  // The shortcut and the panel come once the main page has loaded and has its tasks: the
  // panel's page loads in the same web process, and its script would run among the tasks'
  // parts. The quick pane's commands wait for them at the gate; a shortcut press before then is
  // not grabbed yet.
  runtime.gate->close(bindings::Injected::quick_pane);
  after_main_page(app, WEBKIT_LOAD_FINISHED,
                  [host = *host, gate = runtime.gate, tasks = runtime.main_tasks, environment] {
                    cap_main_tasks_wait(tasks);
                    tasks->then([host, gate, environment] {
                      prepare_quick_pane(*host, environment);
                      gate->open(bindings::Injected::quick_pane);
                    });
                  });

  auto preferences = commands::load_preferences_from_disk(environment);
  if (!preferences || !preferences->tasks_dir || !preferences->projects_dir ||
      !preferences->areas_dir) {
    log::info(kLibLogTarget,
              "Vault not configured - user needs to set directory paths in preferences");
    return {};
  }
  log::info(kLibLogTarget, "Initializing vault from preferences: tasks={}, projects={}, areas={}",
            *preferences->tasks_dir, *preferences->projects_dir, *preferences->areas_dir);
  vault::VaultConfig config{*preferences->tasks_dir, *preferences->projects_dir,
                            *preferences->areas_dir, preferences->ignore};
  // The scan runs on the task runtime once the main page's navigation has begun: started before,
  // its threads would hold up the start of the web processes. The vault's commands wait for it
  // at the gate.
  runtime.gate->close(bindings::Injected::vault_manager);
  after_main_page(
      app, WEBKIT_LOAD_COMMITTED,
      [app, services = runtime.services, gate = runtime.gate,
       config = std::move(config)]() mutable {
        services->spawn([app, manager = services->vault_manager, events = services->events, gate,
                         config = std::move(config)]() mutable {
          if (auto initialised = vault::init_vault_manager(*manager, std::move(config), events);
              !initialised) {
            log::error(kLibLogTarget, "Failed to initialize vault: {}",
                       vault::vault_error_debug(initialised.error()));
          }
          // The page's first lists, the longest answers of a start, run on the main thread and
          // find their texts written: written after the gate opened, the main thread would wait
          // for them, and the window would paint nothing meanwhile.
          for (auto kind :
               {vault::ListKind::projects, vault::ListKind::areas, vault::ListKind::tasks})
            (void)vault::list_json(*manager, kind);
          app.post([gate] { gate->open(bindings::Injected::vault_manager); });
        });
      });
  return {};
}

void on_run_event(shell::App& app, const shell::RunEvent& event) {
  if (event.kind != shell::RunEvent::Kind::WindowCloseRequested || event.window != "main")
    return;
  log::info(kLibLogTarget, "Main window close requested - performing cleanup");
  if (auto saved = ext::window_state::save_window_state(app, ext::window_state::kStateAll); saved) {
    log::info(kLibLogTarget, "Window state saved successfully");
  } else {
    log::warn(kLibLogTarget, "Failed to save window state: {}", saved.error());
  }
  Runtime* runtime = app.try_state<Runtime>();
  if (runtime && runtime->quick_pane) {
    if (auto panel = commands::get_quick_pane_panel(*runtime->quick_pane)) {
      log::debug(kLibLogTarget, "Hiding quick-pane panel before close");
      panel->hide();
    }
    runtime->quick_pane->unregister_all_shortcuts();
    log::debug(kLibLogTarget, "Global shortcuts unregistered");
  }
  log::info(kLibLogTarget, "Cleanup complete, allowing close to proceed");
}

void on_second_instance(shell::App& app, const std::vector<std::string>&, const std::string&) {
  // Runs on the listener thread: only post the two window requests, wait for neither.
  app.post([app] {
    if (auto main = app.window("main")) {
      main->set_focus();
      main->unminimize();
    }
  });
}

int run(int argc, char** argv) {
  const auto args = arguments(argc, argv);
  const bool automation =
      std::find(args.begin(), args.end(), std::string("--automation")) != args.end();

  // The task runtime for the asynchronous commands.
  auto pool = std::make_shared<asio::thread_pool>(4);
  auto services = std::make_shared<bindings::Services>();
  services->vault_manager = std::make_shared<vault::VaultManager>();
  services->environment = commands::UserEnvironment::from_process();
  services->opener = std::make_shared<DesktopOpener>();
  services->notifier = std::make_shared<DesktopNotifier>();
  services->spawn = [pool](std::function<void()> task) { asio::post(*pool, std::move(task)); };
  auto bindings = bindings::create_bindings_builder(services);

  // A second launch hands its arguments to the running instance and ends here, before any
  // window exists.
  auto instance = ext::single_instance::claim_single_instance(commands::kAppIdentifier,
                                                              {args, working_directory()});
  if (!instance) {
    // Without the socket a second launch opens a second window; that beats not starting at all.
    log::error(kLibLogTarget, "Single-instance check unavailable: {}", instance.error());
  } else if (instance->handed_over()) {
    return 0;
  }

  auto context = run_on_thread_with_stack<shell::Context>(
      kConfigThreadStack, [] { return config::build_app_context(); });
  if (!context)
    fatal("Failed to build the hosting configuration: " + context.error());

  auto runtime = std::make_shared<Runtime>(
      Runtime{services, nullptr, std::make_shared<bindings::StartupGate>(bindings.dispatcher)});
  auto dispatcher = bindings.dispatcher;
  shell::Builder builder(std::move(*context));
  if (instance)
    builder.extension(ext::single_instance::single_instance_extension(
        std::move(*instance), [](shell::App& app, std::vector<std::string> launch_args,
                                 std::string cwd) { on_second_instance(app, launch_args, cwd); }));
  builder
      .extension(ext::deep_link::deep_link_extension(
          std::vector<std::string>(args.begin() + 1, args.end())))
      .extension(ext::window_state::window_state_extension({.denylist = {"quick-pane"}}))
      .extension(ext::updater::updater_extension())
      .extension(ext::process::process_extension())
      .extension(ext::log::log_extension())
      .extension(ext::menu::menu_extension())
      .extension(ext::dialog::dialog_extension())
      .extension(ext::clipboard::clipboard_extension())
      .extension(ext::opener::opener_extension())
      .extension(ext::os::os_extension())
      .manage(services->vault_manager)
      .manage(runtime)
      .command_handler([dispatcher, gate = runtime->gate, main_tasks = runtime->main_tasks](
                           shell::App&, shell::Request request, shell::Reply reply) {
#ifdef QUORLA_BENCH_COMMANDS
        if (request.command == "bench_answer_bytes")
          return answer_bytes(request.args, reply);
#endif
        if (request.command == "list_tasks" && request.caller.window == "main")
          reply.when_taken([main_tasks] { main_tasks->arrived(); });
        std::string command = request.command;
        gate->run_or_hold(command, [dispatcher, request = std::move(request), reply]() mutable {
          auto responder = std::make_shared<ReplyResponder>(reply);
          bool handled = dispatcher->invoke_handler(bindings::Request{
              request.command, std::move(request.args), request.caller.window, responder});
          if (!handled)
            reply.reject_text("Command " + request.command + " not found");
        });
      })
      .setup([services, gate = runtime->gate,
              pool](shell::App& app) -> std::expected<void, std::string> {
        services->events = std::make_shared<ShellEventSink>(app);
        // The vault's commands wait at the gate while a write runs on the task runtime; the
        // gate opens again on the main thread, where it lives.
        services->write_vault = [app, gate, pool](std::function<void()> write) {
          gate->close(bindings::Injected::vault_manager);
          asio::post(*pool, [app, gate, write = std::move(write)]() mutable {
            write();
            app.post([gate] { gate->open(bindings::Injected::vault_manager); });
          });
        };
        return setup_app(app);
      })
      .automation(automation);

  auto app = builder.build();
  if (!app)
    fatal("error while building the application: " + app.error());
  int code = app->run(on_run_event);
  pool->join();
  return code;
}

}  // namespace quorla
