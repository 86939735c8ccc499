// The desktop application shell: an application built from the hosting configuration, with
// managed state by type, extensions, a set-up hook and run events; windows and their web views
// addressed by label; the command handler for the application's own commands; extension
// commands "plugin:NAME|cmd" checked against the permission set; events to the pages.
//
// Threads: everything touching windows runs on the main thread. Reply, PageCallback::call,
// App::emit*, App::post and App::exit may be used from any thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/shell/acl.h"
#include "platform/shell/context.h"
#include "platform/shell/events.h"
#include "platform/shell/reply.h"

namespace quorla::shell {

namespace detail {
struct AppState;
struct WindowState;
}  // namespace detail

class App;
class Window;

// Who sent a request: the window label comes from the web view, never from the page.
struct Caller {
  std::string window;
  std::uint64_t view = 0;  // shell-internal id of the web view
  std::string page;        // the page instance (changes when the page reloads)
};

// One call of an application command (a name without the "plugin:" prefix).
struct Request {
  Caller caller;
  std::string command;
  nlohmann::json args;  // as the page sent it: normally an object, but any JSON value
};
using CommandHandler = std::function<void(App&, Request, Reply)>;

// One call of a shell or extension command that the permission set allowed.
struct PluginCall {
  Caller caller;
  std::string command;  // the full key, "plugin:opener|open_url"
  nlohmann::json args;  // always an object
  CallScopes scopes;
};
using PluginCommand = std::function<void(App&, PluginCall, Reply)>;

struct RunEvent {
  enum class Kind {
    Ready,                 // after the set-up hook, before the event loop runs
    WindowCloseRequested,  // the window is about to close; the close goes ahead
    WindowDestroyed,
    WindowFocused,
    WindowBlurred,
    WindowResized,  // width and height in logical pixels
    ExitRequested,  // the main window closed or exit() was called
    Exit,           // the event loop has ended
  };
  Kind kind;
  std::string window;  // for the window kinds
  int width = 0;
  int height = 0;
};
using RunEventHandler = std::function<void(App&, const RunEvent&)>;

// A group of commands "plugin:<name>|<command>" with optional settings and run events.
struct Extension {
  std::string name;
  std::map<std::string, PluginCommand> commands;
  // Called once at registration with the extension's settings from the hosting configuration
  // (null when it has none). An error ends start-up, named after the extension.
  std::function<std::expected<void, std::string>(App&, const nlohmann::json& settings)> setup;
  std::function<void(App&, const RunEvent&)> on_event;
  // Called on the main thread for each window created after the extension was registered, once
  // the window and its web view are built and before the window is first shown, so that the
  // extension can adjust it (size, place, state).
  std::function<void(App&, const Window&)> on_window_created;
};

// A function of one page, from a callback id the page sent. call() may be used from any
// thread; calls from one thread arrive in order. After the page reloads or its window closes,
// calls are dropped.
class PageCallback {
 public:
  template <typename Json>
  void call(const Json& payload) const {
    call_json(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void call_json(std::string json_text) const;

 private:
  friend class App;
  PageCallback(std::shared_ptr<detail::AppState> app, Caller caller, std::uint32_t id,
               std::uint64_t generation);
  std::shared_ptr<detail::AppState> app_;
  Caller caller_;
  std::uint32_t id_;
  std::uint64_t generation_;
};

// An ordered stream of messages to one handler of a page, from a channel argument
// "__CHANNEL__:<callback id>". Each message reaches the page as {"index": n, "message": value}
// (n = 0, 1, ...; the page hands them over in index order) and close() sends
// {"index": n, "end": true}. Copies share the stream; usable from any thread.
class Channel {
 public:
  template <typename Json>
  void send(const Json& message) const {
    send_json(message.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  void send_json(std::string json_text) const;
  // Ends the stream; later sends are dropped.
  void close() const;

 private:
  friend class App;
  struct Stream;
  explicit Channel(std::shared_ptr<Stream> stream) : stream_(std::move(stream)) {}
  std::shared_ptr<Stream> stream_;
};

// A handle on a window and its web view. Operations are main-thread only and do nothing once
// the window is gone.
class Window {
 public:
  const std::string& label() const;
  bool alive() const;
  GtkWindow* gtk_window() const;
  WebKitWebView* web_view() const;
  std::string url() const;

  void show() const;
  void hide() const;
  void close() const;
  void set_focus() const;
  void minimize() const;
  void unminimize() const;
  void maximize() const;
  void unmaximize() const;
  void toggle_maximize() const;
  void set_fullscreen(bool value) const;
  bool is_maximized() const;
  bool is_minimized() const;
  bool is_fullscreen() const;
  bool is_visible() const;
  bool is_focused() const;
  bool is_decorated() const;
  bool is_resizable() const;
  std::string title() const;
  // Logical pixels.
  std::pair<int, int> inner_size() const;
  std::pair<int, int> outer_position() const;
  double scale_factor() const;
  // Moves the window with the pointer, as a title bar does.
  void start_dragging() const;

 private:
  friend class App;
  explicit Window(std::shared_ptr<detail::WindowState> state) : state_(std::move(state)) {}
  std::shared_ptr<detail::WindowState> state_;
};

class App {
 public:
  // Made by Builder::build; copies share one application.
  explicit App(std::shared_ptr<detail::AppState> state) : state_(std::move(state)) {}

  const Context& context() const;
  bool automation() const;

  // Managed state by type: registered once, shared by every command.
  template <typename T>
  void manage(std::shared_ptr<T> value) const {
    put_state(typeid(T), std::move(value));
  }
  template <typename T>
  T* try_state() const {
    return static_cast<T*>(find_state(typeid(T)));
  }
  // Aborts when T is not managed: a programming error.
  template <typename T>
  T& state() const {
    return *static_cast<T*>(require_state(typeid(T)));
  }

  // Windows (main thread).
  std::expected<Window, std::string> create_window(const WindowOptions& options) const;
  std::optional<Window> window(std::string_view label) const;
  std::vector<Window> windows() const;

  // Commands (main thread).
  void set_command_handler(CommandHandler handler) const;
  std::expected<void, std::string> add_extension(Extension extension) const;
  // Registers one command by its full key "plugin:<group>|<command>".
  void register_command(std::string key, PluginCommand command) const;

  // Events to the pages (any thread). emit reaches every listener of the name.
  void emit(std::string_view event, const nlohmann::json& payload) const;
  void emit_to(const EventTarget& target, std::string_view event,
               const nlohmann::json& payload) const;

  // A callback id sent by the caller's page.
  PageCallback callback(const Caller& caller, std::uint32_t id) const;
  // A channel argument, the page's "__CHANNEL__:<callback id>".
  std::expected<Channel, std::string> channel(const Caller& caller,
                                              const nlohmann::json& argument) const;

  // Runs `task` on the main thread (any thread); never waits.
  void post(std::function<void()> task) const;
  // Ends the event loop with this code (any thread).
  void exit(int code) const;

  // Per-user directories named by the identifier (not created here).
  std::filesystem::path data_dir() const;
  std::filesystem::path config_dir() const;
  std::filesystem::path log_dir() const;

  // Runs the set-up hook, then the event loop until exit; returns the exit code. A failing
  // set-up hook is logged and returns 1 without running the loop.
  int run(RunEventHandler on_event = {}) const;

 private:
  void put_state(std::type_index type, std::shared_ptr<void> value) const;
  void* find_state(std::type_index type) const;
  void* require_state(std::type_index type) const;
  std::shared_ptr<detail::AppState> state_;
};

using SetupHook = std::function<std::expected<void, std::string>(App&)>;

class Builder {
 public:
  explicit Builder(Context context);

  template <typename T>
  Builder& manage(std::shared_ptr<T> value) {
    states_.emplace_back(typeid(T), std::move(value));
    return *this;
  }
  // Extensions are set up in the order given.
  Builder& extension(Extension extension);
  Builder& setup(SetupHook hook);
  Builder& command_handler(CommandHandler handler);
  // Allows WebKit automation (WebDriver) and the web inspector; off by default.
  Builder& automation(bool on);

  // Starts GTK (X11), registers the URL scheme, sets up the extensions and creates the windows
  // of the window list. Main thread; once per process.
  std::expected<App, std::string> build();

 private:
  Context context_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
  std::vector<Extension> extensions_;
  SetupHook setup_;
  CommandHandler handler_;
  bool automation_ = false;
};

// The scheme and origin the pages are served from.
inline constexpr std::string_view kScheme = "quorla-app";
inline constexpr std::string_view kOrigin = "quorla-app://localhost";

// The page's text for a command nobody registered.
std::string command_not_found(std::string_view name);

}  // namespace quorla::shell
