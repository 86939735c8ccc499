// Internal state of the application and its windows; not part of the shell's interface.
#pragma once

#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "base/glib.h"
#include "platform/shell/answer_parts.h"
#include "platform/shell/app.h"

namespace quorla::shell::detail {

struct WindowState {
  AppState* app = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  base::GObjectPtr<WebKitUserContentManager> content;  // given up when the window goes
  std::uint64_t view_id = 0;
  std::uint64_t generation = 0;  // counts committed pages; callbacks of older pages are dropped
  AnswerParts parts;             // large answers the page is still taking, part by part
  bool alive = true;
  bool from_window_list = false;
  bool focused = false;
  // A page that listens to "quorla://close-requested" on its own window is handed the first
  // close request, to finish its writes; the close goes ahead when it closes the window again,
  // or after the grace time (close_timer).
  bool close_handed_over = false;
  guint close_timer = 0;
  GdkWindowState gdk_state{};
  int width = 0;
  int height = 0;
};

struct AppState : std::enable_shared_from_this<AppState> {
  Context context;
  bool automation = false;
  std::thread::id main_thread;
  WebKitWebContext* web_context = nullptr;

  std::map<std::string, std::shared_ptr<WindowState>, std::less<>> windows;
  std::uint64_t next_view_id = 1;
  ListenerRegistry listeners;

  CommandHandler command_handler;
  std::map<std::string, PluginCommand, std::less<>> plugin_commands;
  std::vector<Extension> extensions;
  SetupHook setup;
  RunEventHandler run_handler;

  std::mutex state_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;

  int exit_code = 0;
  bool loop_running = false;
  bool exit_requested = false;
  int automation_views = 0;

  App handle() { return App(shared_from_this()); }
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  WindowState* window_by_view(std::uint64_t view_id);
  void run_event(const RunEvent& event);
  // Sends one JSON text to a page's callback (main thread).
  void deliver(WindowState& window, const std::string& page, std::uint32_t callback,
               std::string json_text);
  void emit(const EventTarget* target, std::string event, std::string payload_json);
  void dispatch(WindowState& window, std::string text, Reply reply);
  void request_exit(int code);
};

// Runs `task` on the main thread; directly when called there.
void on_main(std::function<void()> task);
// Names the calling thread the main thread (Builder::build does).
void set_main_thread();

// Registers the shell's own commands (app, event and window groups).
void register_builtin_commands(AppState& app);

// Builds the web view of a window and wires the page interface, scheme checks and policies.
std::expected<void, std::string> attach_web_view(AppState& app, WindowState& window,
                                                 const WindowOptions& options);

void register_scheme(AppState& app);

}  // namespace quorla::shell::detail
