/*
 * Carries calls and events between the pages of the application's windows and its native code. A
 * page's message enters through dispatch, which checks it and hands it to a command handler;
 * events, callbacks and channel messages go the other way and all end in deliver, which calls a
 * function in the page. App, PageCallback and Channel are thin handles over one shared AppState,
 * and much of their work is passed through on_main. Builder fills that state and creates the
 * extensions and windows, after which run drives the main loop until an exit is requested.
 */
#include <atomic>

#include <cstdlib>
#include "base/glib.h"
#include "base/json_ascii.h"

#include "base/log.h"
#include "platform/shell/detail.h"
#include "platform/shell/ipc.h"
#include "platform/shell/page_interface.h"

namespace quorla::shell {

namespace {
constexpr std::string_view kLog = "quorla_shell";
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

// ---- AppState ----

namespace detail {

// Skips windows that are no longer alive but still have an entry, so callers can take null to mean
// that there is nobody to deliver to. The windows map keeps ownership of the result.
WindowState* AppState::window_by_view(std::uint64_t view_id) {
  for (auto& [label, window] : windows) {
    if (window->view_id == view_id && window->alive)
      return window.get();
  }
  return nullptr;
}

// Extensions see each event in the order they were added, and the application's own handler sees
// it last.
void AppState::run_event(const RunEvent& event) {
  App app = handle();
  for (auto& extension : extensions) {
    if (extension.on_event)
      extension.on_event(app, event);
  }
  if (run_handler)
    run_handler(app, event);
}

namespace {
// The finish call is needed to learn whether the script ran and to collect its result. A failure
// is only logged, since the sender has long since moved on.
void finish_call(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  base::GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  if (base::GErrorPtr failure(error); failure) {
    quorla::log::debug(kLog, "delivery to a page failed: {}", failure->message);
  }
}
}  // namespace

void AppState::deliver(WindowState& window, const std::string& page, std::uint32_t callback,
                       std::string json_text) {
  if (!window.alive || window.view == nullptr)
    return;
  // The entries become the variables p, i and m of the script body. Passing the message as an
  // argument rather than writing it into the script means that its text needs no quoting and
  // cannot alter the code.
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "p", "s", page.c_str());
  g_variant_dict_insert(&dict, "i", "u", callback);
  // ASCII only, as answers are, so that the page never sees a difference by path.
  json_text = base::ascii_json(std::move(json_text));
  g_variant_dict_insert_value(&dict, "m", g_variant_new_string(json_text.c_str()));
  static constexpr char kBody[] = "window.__QUORLA_IPC_DELIVER__(p, i, m);";
  // The length of -1 marks the body as null-terminated, and the null world name runs it in the
  // page's own script world, where the page's functions are visible.
  webkit_web_view_call_async_javascript_function(window.view, kBody, -1, g_variant_dict_end(&dict),
                                                 nullptr, nullptr, nullptr, finish_call, nullptr);
}

void AppState::emit(const EventTarget* target, std::string event, std::string payload_json) {
  // Dumping the name as JSON adds the quotes and escapes it needs inside the message below. The
  // payload is inserted as it stands, so it must already be valid JSON text.
  const std::string name = nlohmann::json(event).dump();
  for (const auto& listener : listeners.matching(event, target)) {
    auto* window = window_by_view(listener.view);
    if (window == nullptr)
      continue;
    std::string message = "{\"event\":" + name + ",\"id\":" + std::to_string(listener.id) +
                          ",\"payload\":" + payload_json + "}";
    deliver(*window, listener.page, listener.callback, std::move(message));
  }
}

void AppState::dispatch(WindowState& window, std::string text, Reply reply) {
  auto message = parse_message(text);
  text = {};
  if (!message) {
    reply.reject_text(message.error());
    return;
  }
  Caller caller{window.label, window.view_id, std::move(message->page)};
  App app = handle();
  try {
    if (message->cmd.starts_with("plugin:")) {
      // The permission check comes before the lookup, so a caller without a grant gets the same
      // refusal whether or not the command exists. The window's label serves as the web view's
      // label too.
      auto scopes =
          context.permissions.check(message->cmd, window.label, window.label, /*local=*/true);
      if (!scopes) {
        reply.reject_text(scopes.error());
        return;
      }
      auto command = plugin_commands.find(message->cmd);
      if (command == plugin_commands.end()) {
        reply.reject_text(command_not_found(message->cmd));
        return;
      }
      // The shell's and the extensions' commands read their arguments from an object.
      if (!message->args.is_object()) {
        reply.reject_text("command arguments must be an object");
        return;
      }
      PluginCommand handler = command->second;  // the handler may register commands itself
      handler(app,
              PluginCall{std::move(caller), std::move(message->cmd), std::move(message->args),
                         std::move(*scopes)},
              reply);
      return;
    }
    if (!command_handler) {
      reply.reject_text(command_not_found(message->cmd));
      return;
    }
    // A copy, as for the extension commands above: the handler may call set_command_handler, which
    // would otherwise replace the function while it is running.
    CommandHandler handler = command_handler;
    handler(app, Request{std::move(caller), std::move(message->cmd), std::move(message->args)},
            reply);
  } catch (const std::exception& error) {
    // Reached only by what is thrown before the handler returns. Work that a handler leaves for
    // later runs outside this try and has to report its own failures.
    quorla::log::error(kLog, "command failed: {}", error.what());
    reply.reject_text(std::string("internal error: ") + error.what());
  }
}

// May be called repeatedly: the latest code wins, but ExitRequested is sent once. The flag is set
// before the event, so a handler that asks to exit again only changes the code.
void AppState::request_exit(int code) {
  exit_code = code;
  if (exit_requested)
    return;
  exit_requested = true;
  run_event({RunEvent::Kind::ExitRequested, {}});
  // Before the loop runs there is nothing to quit; run sees exit_requested and does not start it.
  if (loop_running)
    gtk_main_quit();
}

}  // namespace detail

// ---- PageCallback ----

PageCallback::PageCallback(std::shared_ptr<detail::AppState> app, Caller caller, std::uint32_t id,
                           std::uint64_t generation)
    : app_(std::move(app)), caller_(std::move(caller)), id_(id), generation_(generation) {}

void PageCallback::call_json(std::string json_text) const {
  detail::on_main([app = app_, caller = caller_, id = id_, generation = generation_,
                   text = std::move(json_text)]() mutable {
    // The window is looked up when the task runs, not when it is made, because it may have closed
    // in between. A different generation means that the callback id belongs to an earlier state of
    // the view, so the message is dropped.
    auto* window = app->window_by_view(caller.view);
    if (window == nullptr || window->generation != generation)
      return;
    app->deliver(*window, caller.page, id, std::move(text));
  });
}

// ---- Channel ----

struct Channel::Stream {
  // Held through a shared pointer, so the numbering and the closed flag live outside the Channel
  // handle and its const methods can change them. Both are atomic because sending and closing may
  // happen on different threads.
  explicit Stream(PageCallback c) : callback(std::move(c)) {}
  PageCallback callback;
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> closed{false};
};

void Channel::send_json(std::string json_text) const {
  if (stream_->closed.load())
    return;
  // Messages are numbered from 0 in the order they take an index. Two sends followed by a close
  // use 0 and 1 for the messages and 2 for the end marker.
  auto index = stream_->next.fetch_add(1);
  stream_->callback.call_json("{\"index\":" + std::to_string(index) + ",\"message\":" + json_text +
                              "}");
}

void Channel::close() const {
  // The exchange lets only the first close through, so the page gets one end marker however often
  // this is called.
  if (stream_->closed.exchange(true))
    return;
  auto index = stream_->next.fetch_add(1);
  stream_->callback.call_json("{\"index\":" + std::to_string(index) + ",\"end\":true}");
}

// ---- App ----

const Context& App::context() const {
  return state_->context;
}
bool App::automation() const {
  return state_->automation;
}

void App::put_state(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(state_->state_mutex);
  state_->states[type] = std::move(value);
}

// The lock covers the lookup, not the use of the result. The pointer is valid only as long as the
// stored value lives, and put_state for the same type releases the map's hold on the old one.
void* App::find_state(std::type_index type) const {
  std::lock_guard lock(state_->state_mutex);
  auto it = state_->states.find(type);
  return it == state_->states.end() ? nullptr : it->second.get();
}

// For state that must exist: a missing type is a programming error, so the process stops here
// instead of handing a null pointer to the caller.
void* App::require_state(std::type_index type) const {
  void* found = find_state(type);
  if (found == nullptr) {
    quorla::log::error(kLog, "state {} is not managed", type.name());
    std::abort();
  }
  return found;
}

std::optional<Window> App::window(std::string_view label) const {
  auto it = state_->windows.find(label);
  if (it == state_->windows.end() || !it->second->alive)
    return std::nullopt;
  return Window(it->second);
}

std::vector<Window> App::windows() const {
  std::vector<Window> out;
  for (const auto& [label, window] : state_->windows) {
    if (window->alive)
      out.push_back(Window(window));
  }
  return out;
}

void App::set_command_handler(CommandHandler handler) const {
  state_->command_handler = std::move(handler);
}

// Registering a key again replaces the earlier command.
void App::register_command(std::string key, PluginCommand command) const {
  state_->plugin_commands[std::move(key)] = std::move(command);
}

std::expected<void, std::string> App::add_extension(Extension extension) const {
  if (extension.name.empty())
    return std::unexpected("an extension needs a name");
  for (auto& [command, handler] : extension.commands) {
    // Builds the key in the form that dispatch and the permission set look up: extension "opener"
    // with command "open_url" becomes "plugin:opener|open_url".
    register_command("plugin:" + extension.name + "|" + command, handler);
  }
  if (extension.setup) {
    auto settings = state_->context.extension_settings.find(extension.name);
    // An extension without settings gets JSON null. The conditional yields a temporary copy either
    // way, and the reference keeps it alive through the set-up call.
    const nlohmann::json& value =
        settings == state_->context.extension_settings.end() ? nlohmann::json() : settings->second;
    App app = *this;
    if (auto done = extension.setup(app, value); !done) {
      return std::unexpected("extension " + extension.name + ": " + done.error());
    }
  }
  // Joins the list only after its set-up succeeded, so an extension receives no events during its
  // own set-up.
  state_->extensions.push_back(std::move(extension));
  return {};
}

// The payload is turned into text before the task is handed over, so the caller may change or drop
// it at once. Invalid UTF-8 is replaced rather than throwing.
void App::emit(std::string_view event, const nlohmann::json& payload) const {
  detail::on_main(
      [app = state_, event = std::string(event),
       payload = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
        app->emit(nullptr, event, payload);
      });
}

void App::emit_to(const EventTarget& target, std::string_view event,
                  const nlohmann::json& payload) const {
  // The target is copied into the task, and the pointer passed on refers to that copy, which lives
  // until the task has run.
  detail::on_main(
      [app = state_, target, event = std::string(event),
       payload = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)] {
        app->emit(&target, event, payload);
      });
}

// Records the view's current generation, which call_json later compares with the window's. If the
// view is not found, the generation stays 0.
PageCallback App::callback(const Caller& caller, std::uint32_t id) const {
  std::uint64_t generation = 0;
  if (auto* window = state_->window_by_view(caller.view))
    generation = window->generation;
  return PageCallback(state_, caller, id, generation);
}

std::expected<Channel, std::string> App::channel(const Caller& caller,
                                                 const nlohmann::json& argument) const {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (!argument.is_string())
    return std::unexpected("invalid channel argument");
  std::string_view text = argument.get_ref<const std::string&>();
  if (!text.starts_with(kPrefix))
    return std::unexpected("invalid channel argument");
  text.remove_prefix(kPrefix.size());
  std::uint32_t id = 0;
  // Ten digits are enough for the largest 32-bit id, and the limit keeps the 64-bit sum below from
  // overflowing.
  if (text.empty() || text.size() > 10)
    return std::unexpected("invalid channel argument");
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::unexpected("invalid channel argument");
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Zero is not a valid id. The text "4294967295" is the largest accepted, while "4294967296" also
  // has ten digits but is refused here.
  if (value == 0 || value > UINT32_MAX)
    return std::unexpected("invalid channel argument");
  id = static_cast<std::uint32_t>(value);
  return Channel(std::make_shared<Channel::Stream>(callback(caller, id)));
}

void App::post(std::function<void()> task) const {
  base::post_to_main_loop(std::move(task));
}

void App::exit(int code) const {
  detail::on_main([app = state_, code] { app->request_exit(code); });
}

std::filesystem::path App::data_dir() const {
  return std::filesystem::path(g_get_user_data_dir()) / state_->context.identifier;
}
std::filesystem::path App::config_dir() const {
  return std::filesystem::path(g_get_user_config_dir()) / state_->context.identifier;
}
std::filesystem::path App::log_dir() const {
  return data_dir() / "logs";
}

// Returns the process's exit code. A failed set-up returns 1 before Ready, and in that case no
// Exit event is sent either.
int App::run(RunEventHandler on_event) const {
  auto& s = *state_;
  s.run_handler = std::move(on_event);
  if (s.setup) {
    App app = *this;
    if (auto done = s.setup(app); !done) {
      quorla::log::error(kLog, "set-up failed: {}", done.error());
      return 1;
    }
  }
  s.run_event({RunEvent::Kind::Ready, {}});
  // Set-up or a Ready handler may already have asked to exit; gtk_main would then wait for a quit
  // that has already been passed over.
  if (!s.exit_requested) {
    s.loop_running = true;
    gtk_main();
    s.loop_running = false;
  }
  s.run_event({RunEvent::Kind::Exit, {}});
  return s.exit_code;
}

// ---- Builder ----

Builder::Builder(Context context) : context_(std::move(context)) {}

Builder& Builder::extension(Extension extension) {
  extensions_.push_back(std::move(extension));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
Builder& Builder::command_handler(CommandHandler handler) {
  handler_ = std::move(handler);
  return *this;
}
Builder& Builder::automation(bool on) {
  automation_ = on;
  return *this;
}

// Moves the builder's contents into the new state, so a builder is good for one build. The calling
// thread is recorded as the main thread, so run belongs on the same one.
std::expected<App, std::string> Builder::build() {
  if (context_.assets == nullptr)
    return std::unexpected("the configuration has no asset table");
  // Must come before gtk_init_check, which opens the display with the backends allowed at that
  // moment.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("cannot open the X11 display");

  auto state = std::make_shared<detail::AppState>();
  state->context = std::move(context_);
  state->automation = automation_;
  state->main_thread = std::this_thread::get_id();
  detail::set_main_thread();
  state->setup = std::move(setup_);
  state->command_handler = std::move(handler_);
  for (auto& [type, value] : states_)
    state->states[type] = std::move(value);

  detail::register_scheme(*state);
  detail::register_builtin_commands(*state);

  if (const auto& icon = state->context.default_window_icon; icon && !icon->rgba.empty()) {
    // The pixbuf borrows the pixels without copying them, so the icon must stay in the context for
    // as long as it is used. Rows are packed at four bytes a pixel: an icon 32 wide has rows of
    // 128 bytes, and 32 by 32 needs 4096 in all.
    base::GObjectPtr<GdkPixbuf> pixbuf(
        gdk_pixbuf_new_from_data(icon->rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                 icon->height, icon->width * 4, nullptr, nullptr));
    gtk_window_set_default_icon(pixbuf.get());
  }

  App app(state);
  // Extensions come before the windows, so their commands and state are in place when the first
  // configured window is created, and a failed set-up ends the build before that.
  for (auto& extension : extensions_) {
    if (auto added = app.add_extension(std::move(extension)); !added) {
      return std::unexpected(added.error());
    }
  }
  for (const auto& options : state->context.windows) {
    auto window = app.create_window(options);
    if (!window)
      return std::unexpected(window.error());
    // Relies on create_window having stored the window under this label, since the lookup would
    // otherwise insert an empty entry. The mark is set only after create_window has returned.
    state->windows[options.label]->from_window_list = true;
  }
  return app;
}

}  // namespace quorla::shell
