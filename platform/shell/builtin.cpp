// The shell's own command groups: app, event and window.
#include "platform/shell/detail.h"

namespace quorla::shell::detail {

namespace {

constexpr std::string_view kShellVersion = "0.1.0";

using Json = nlohmann::json;

// Reads a text argument; nullopt when absent or of another type.
std::optional<std::string> text_arg(const Json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string())
    return std::nullopt;
  return it->get<std::string>();
}

// The values are copied into the handlers at registration, so the context must be filled in before
// this runs and later changes to it do not show in the replies.
void app_commands(AppState& app) {
  auto constant = [&](const char* command, Json value) {
    app.plugin_commands[std::string("plugin:app|") + command] =
        [value](App&, PluginCall, Reply reply) { reply.resolve(value); };
  };
  const auto& package = app.context.package;
  constant("version", package.version);
  constant("name", package.product_name);
  constant("identifier", app.context.identifier);
  constant("bundle_type", "deb");
  constant("shell_version", std::string(kShellVersion));
}

// The handlers keep a reference to the state whose own command table stores them, so they must not
// be used after that state is gone.
void event_commands(AppState& app) {
  app.plugin_commands["plugin:event|listen"] = [&app](App&, PluginCall call, Reply reply) {
    auto event = text_arg(call.args, "event");
    if (!event || !is_valid_event_name(*event))
      return reply.reject_text("invalid event name");
    // A missing target is passed on as JSON null, and parse_event_target decides what that means.
    auto target = parse_event_target(call.args.value("target", Json()));
    if (!target)
      return reply.reject_text(target.error());
    auto handler = call.args.find("handler");
    // The range is checked on the 64-bit value before narrowing: 4294967297 would otherwise become
    // callback id 1. Zero, negative numbers, fractions and strings are refused as well.
    if (handler == call.args.end() || !handler->is_number_unsigned() ||
        handler->get<std::uint64_t>() == 0 || handler->get<std::uint64_t>() > UINT32_MAX) {
      return reply.reject_text("invalid event handler");
    }
    // View and page are taken from the caller and not from the arguments, which ties the listener
    // to the page instance that asked. The id in the reply is what unlisten expects as "eventId".
    auto id = app.listeners.add(*event, *target, call.caller.view, call.caller.page,
                                handler->get<std::uint32_t>());
    reply.resolve(Json(id));
  };
  app.plugin_commands["plugin:event|unlisten"] = [&app](App&, PluginCall call, Reply reply) {
    auto event = text_arg(call.args, "event");
    auto id = call.args.find("eventId");
    if (!event || id == call.args.end() || !id->is_number_unsigned()) {
      return reply.reject_text("invalid unlisten arguments");
    }
    // The caller's view goes along with the id to say whose listener is meant. The reply is null
    // whatever the removal found.
    app.listeners.remove(*event, id->get<std::uint64_t>(), call.caller.view);
    reply.resolve(Json());
  };
  // Shared body of emit and emit_to; only the targeted form reads "target", so emit ignores one
  // that is sent.
  auto emit = [&app](PluginCall call, Reply reply, bool targeted) {
    auto event = text_arg(call.args, "event");
    if (!event || !is_valid_event_name(*event))
      return reply.reject_text("invalid event name");
    std::optional<EventTarget> target;
    if (targeted) {
      auto parsed = parse_event_target(call.args.value("target", Json()));
      if (!parsed)
        return reply.reject_text(parsed.error());
      target = *parsed;
    }
    // A missing payload is sent as null. Invalid UTF-8 is replaced, where the default dump would
    // throw.
    std::string payload =
        call.args.value("payload", Json()).dump(-1, ' ', false, Json::error_handler_t::replace);
    // A null pointer means no target was given. Otherwise it points at the local optional, which
    // lives until this handler returns.
    app.emit(target ? &*target : nullptr, *event, std::move(payload));
    reply.resolve(Json());
  };
  // Both handlers hold their own copy of the emit lambda, since the local one ends with this
  // function.
  app.plugin_commands["plugin:event|emit"] = [emit](App&, PluginCall call, Reply reply) {
    emit(std::move(call), std::move(reply), false);
  };
  app.plugin_commands["plugin:event|emit_to"] = [emit](App&, PluginCall call, Reply reply) {
    emit(std::move(call), std::move(reply), true);
  };
}

void window_commands(AppState& app) {
  // Window commands act on the caller's own window: a page cannot steer another window.
  auto add = [&app](const char* command, std::function<Json(const Window&, const Json&)> act) {
    app.plugin_commands[std::string("plugin:window|") + command] =
        [act](App& handle, PluginCall call, Reply reply) {
          // The label is optional, and one that is not a string counts as absent. From window
          // "main", "settings" is rejected while "main" or no label passes; the lookup below uses
          // the caller's label in either case.
          if (auto label = text_arg(call.args, "label"); label && *label != call.caller.window) {
            return reply.reject_text("window commands act on the caller's own window");
          }
          auto window = handle.window(call.caller.window);
          if (!window)
            return reply.reject_text("window not found");
          // The operation runs first, and its result becomes the reply.
          reply.resolve(act(*window, call.args));
        };
  };
  // Adapts a Window method without a result to the form add expects; the page receives null. The
  // method pointer is captured by value because the handler outlives this call.
  auto action = [&add](const char* command, void (Window::*op)() const) {
    add(command, [op](const Window& w, const Json&) {
      (w.*op)();
      return Json();
    });
  };
  auto query = [&add](const char* command, bool (Window::*op)() const) {
    add(command, [op](const Window& w, const Json&) { return Json((w.*op)()); });
  };
  action("close", &Window::close);
  action("minimize", &Window::minimize);
  action("unminimize", &Window::unminimize);
  action("maximize", &Window::maximize);
  action("unmaximize", &Window::unmaximize);
  action("toggle_maximize", &Window::toggle_maximize);
  action("internal_toggle_maximize", &Window::toggle_maximize);
  action("set_focus", &Window::set_focus);
  action("show", &Window::show);
  action("hide", &Window::hide);
  action("start_dragging", &Window::start_dragging);
  query("is_maximized", &Window::is_maximized);
  query("is_minimized", &Window::is_minimized);
  query("is_fullscreen", &Window::is_fullscreen);
  query("is_visible", &Window::is_visible);
  query("is_focused", &Window::is_focused);
  query("is_decorated", &Window::is_decorated);
  query("is_resizable", &Window::is_resizable);
  add("set_fullscreen", [](const Window& w, const Json& args) {
    auto value = args.find("value");
    // A missing value or one that is not a boolean counts as false, so the window leaves
    // fullscreen.
    w.set_fullscreen(value != args.end() && value->is_boolean() && value->get<bool>());
    return Json();
  });
  add("title", [](const Window& w, const Json&) { return Json(w.title()); });
  add("scale_factor", [](const Window& w, const Json&) { return Json(w.scale_factor()); });
  add("inner_size", [](const Window& w, const Json&) {
    auto [width, height] = w.inner_size();
    // The nested braces build a JSON object, here {"width": 800, "height": 600} for a window of
    // 800 by 600 logical pixels.
    return Json{{"width", width}, {"height", height}};
  });
  add("outer_position", [](const Window& w, const Json&) {
    auto [x, y] = w.outer_position();
    return Json{{"x", x}, {"y", y}};
  });
}

}  // namespace

// Each handler is assigned by its key, so a second call replaces the entries and adds no
// duplicates.
void register_builtin_commands(AppState& app) {
  app_commands(app);
  event_commands(app);
  window_commands(app);
}

}  // namespace quorla::shell::detail
