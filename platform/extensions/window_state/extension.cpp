/*
 * Connects the saved window geometry to live GTK windows. One WindowStateStore is shared by the
 * extension's callbacks, the page commands and the signal handlers. Setup fills it from the file,
 * window creation applies the saved entry and starts following the window's normal geometry, and a
 * save merges what it captures into the saved map and writes the file. Everything touches the
 * store without a lock, so it all has to run on the main thread.
 */
#include "platform/extensions/window_state/extension.h"

#include <map>
#include <memory>
#include <optional>

#include "base/glib.h"
#include "base/log.h"
#include "platform/extensions/window_state/window_state_geometry.h"

namespace quorla::ext::window_state {
namespace {

constexpr std::string_view kLog = "window_state";
// In any of these states the window's current size and place are not the ones to return to. The
// cast is needed because C++ makes the combined flags an integer.
constexpr GdkWindowState kNotNormal = static_cast<GdkWindowState>(
    GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED);

// The extension's managed state; main thread only.
struct WindowStateStore {
  WindowStateOptions options;
  // Empty until setup runs, since it depends on the app's configuration directory.
  std::filesystem::path file;
  WindowStates saved;                  // as in the file, updated by every save
  // Lets a save made while a window is maximised still record the geometry it had before.
  std::map<std::string, Rect> normal;  // last geometry of each window in its normal state
};

bool in_normal_state(GtkWindow* gtk) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk));
  // A window that is not realized has no GdkWindow yet and so no such state; it counts as normal.
  return gdk == nullptr || (gdk_window_get_state(gdk) & kNotNormal) == 0;
}

Rect current_rect(GtkWindow* gtk) {
  Rect r;
  gtk_window_get_position(gtk, &r.x, &r.y);
  gtk_window_get_size(gtk, &r.width, &r.height);
  return r;
}

// Gives one rectangle per monitor in the display's common coordinates. It is read anew for every
// plan, so a changed monitor setup is taken into account.
std::vector<Rect> monitor_rects(GtkWindow* gtk) {
  std::vector<Rect> rects;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk));
  for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
    GdkRectangle g;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &g);
    rects.push_back({g.x, g.y, g.width, g.height});
  }
  return rects;
}

// Carries out only what the plan sets; an empty member leaves that property of the window as it
// is. The normal size and place are requested first, and the maximised and full-screen states on
// top of them.
void apply_plan(GtkWindow* gtk, const RestorePlan& plan) {
  if (plan.decorated)
    gtk_window_set_decorated(gtk, *plan.decorated);
  if (plan.size)
    gtk_window_resize(gtk, plan.size->first, plan.size->second);
  if (plan.position) {
    // A configured centring would win over the saved place at the first map.
    gtk_window_set_position(gtk, GTK_WIN_POS_NONE);
    gtk_window_move(gtk, plan.position->first, plan.position->second);
  }
  if (plan.maximize)
    gtk_window_maximize(gtk);
  if (plan.fullscreen)
    gtk_window_fullscreen(gtk);
}

// What each signal handler owns: a share in the store, which keeps it alive as long as the
// handler, and the label that keys the window's entry.
struct Tracked {
  std::shared_ptr<WindowStateStore> store;
  std::string label;
};

gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
  auto* tracked = static_cast<Tracked*>(data);
  // A window resized to 800x600 and then maximised keeps 800x600 here, because events that arrive
  // in the maximised state are skipped.
  if (in_normal_state(GTK_WINDOW(widget)))
    tracked->store->normal[tracked->label] = current_rect(GTK_WINDOW(widget));
  // FALSE lets the other handlers and GTK's own handling of the event go on.
  return FALSE;
}

void track(const std::shared_ptr<WindowStateStore>& store, const shell::Window& window) {
  GtkWindow* gtk = window.gtk_window();
  if (gtk == nullptr || !is_window_tracked(window.label(), store->options.denylist))
    return;
  // A window without a saved entry keeps its configured geometry, but is still followed below so
  // that a later save knows its normal geometry.
  if (auto it = store->saved.find(window.label()); it != store->saved.end())
    apply_plan(gtk, plan_window_restore(it->second, store->options.flags, monitor_rects(gtk)));
  // GLib calls the destroy function when the handler is disconnected or the window is finalized,
  // which releases the boxed Tracked.
  g_signal_connect_data(gtk, "configure-event", G_CALLBACK(on_configure),
                        base::box(Tracked{store, window.label()}),
                        &base::free_boxed_closure<Tracked>, static_cast<GConnectFlags>(0));
}

// Captures all open tracked windows first, then merges and writes once. `flags` is passed on to
// the capture; the restore flags in the options play no part here.
std::expected<void, std::string> save_states(WindowStateStore& store, const shell::App& app,
                                             std::uint32_t flags) {
  std::vector<std::pair<std::string, WindowGeometry>> captured;
  for (const auto& window : app.windows()) {
    GtkWindow* gtk = window.gtk_window();
    if (gtk == nullptr || !is_window_tracked(window.label(), store.options.denylist))
      continue;
    LiveWindow live;
    // A normal window is measured directly, so this works even before its first configure event.
    // Otherwise the last recorded normal geometry is used, and without one live.normal keeps its
    // initial value.
    if (in_normal_state(gtk)) {
      live.normal = current_rect(gtk);
    } else if (auto it = store.normal.find(window.label()); it != store.normal.end()) {
      live.normal = it->second;
    }
    live.maximized = window.is_maximized();
    live.fullscreen = window.is_fullscreen();
    live.visible = window.is_visible();
    live.decorated = window.is_decorated();
    // A window that was never saved hands a default WindowGeometry to the capture.
    WindowGeometry previous;
    if (auto it = store.saved.find(window.label()); it != store.saved.end())
      previous = it->second;
    captured.emplace_back(window.label(), capture_window_state(live, previous, flags));
  }
  auto merged = merge_window_states(store.saved, captured, store.options.denylist);
  if (auto written = write_window_states(store.file, merged); !written)
    return written;
  // Replaced only after the write succeeded, so a failed save leaves the map in memory as it was.
  store.saved = std::move(merged);
  return {};
}

// Gives nothing for a missing, negative, fractional or too large number, and for arguments that
// are not an object, where find() answers end().
std::optional<std::uint32_t> flags_argument(const nlohmann::json& args) {
  auto it = args.find("flags");
  if (it == args.end() || !it->is_number_unsigned())
    return std::nullopt;
  auto value = it->get<std::uint64_t>();
  // Checked in 64 bits before narrowing: 4294967297 would otherwise turn into 1 and pass as a flag
  // value.
  if (value > kStateAll)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

shell::Extension window_state_extension(WindowStateOptions options) {
  auto store = std::make_shared<WindowStateStore>();
  store->options = std::move(options);

  shell::Extension extension;
  extension.name = "window-state";
  // Each lambda copies the shared pointer, so the store outlives this function and all of them see
  // the same data.
  extension.setup = [store](shell::App& app,
                            const nlohmann::json&) -> std::expected<void, std::string> {
    store->file = app.config_dir() / store->options.file_name;
    if (auto states = read_window_states(store->file)) {
      store->saved = std::move(*states);
    } else {
      // The windows start at their configured geometry; the next save replaces the file.
      quorla::log::warn(kLog, "ignoring the saved window state: {}", states.error());
    }
    // Makes the store reachable by type, which is how save_window_state() finds it.
    app.manage(store);
    return {};
  };
  extension.on_window_created = [store](shell::App&, const shell::Window& window) {
    track(store, window);
  };
  extension.commands["filename"] = [store](shell::App&, shell::PluginCall, shell::Reply reply) {
    reply.resolve(store->options.file_name);
  };
  extension.commands["save_window_state"] = [store](shell::App& app, shell::PluginCall call,
                                                    shell::Reply reply) {
    auto flags = flags_argument(call.args);
    if (!flags)
      return reply.reject_text("invalid args `flags`: expected a state-flags number");
    if (auto saved = save_states(*store, app, *flags); !saved)
      return reply.reject_text(saved.error());
    reply.resolve(nullptr);
  };
  // Uses the flags of the call, not those of the options. A window that has no saved entry or is
  // on the deny list is left alone, and the call still resolves.
  extension.commands["restore_state"] = [store](shell::App& app, shell::PluginCall call,
                                                shell::Reply reply) {
    auto label = call.args.find("label");
    if (label == call.args.end() || !label->is_string())
      return reply.reject_text("invalid args `label`: expected a window label");
    auto flags = flags_argument(call.args);
    if (!flags)
      return reply.reject_text("invalid args `flags`: expected a state-flags number");
    auto window = app.window(label->get<std::string>());
    if (!window || window->gtk_window() == nullptr)
      return reply.reject_text("window not found: " + label->get<std::string>());
    auto saved = store->saved.find(window->label());
    if (saved != store->saved.end() && is_window_tracked(window->label(), store->options.denylist))
      apply_plan(window->gtk_window(),
                 plan_window_restore(saved->second, *flags, monitor_rects(window->gtk_window())));
    reply.resolve(nullptr);
  };
  return extension;
}

std::expected<void, std::string> save_window_state(const shell::App& app, std::uint32_t flags) {
  // Null until setup has handed the store to the app.
  auto* store = app.try_state<WindowStateStore>();
  if (store == nullptr)
    return std::unexpected("the window-state extension is not registered");
  return save_states(*store, app, flags);
}

}  // namespace quorla::ext::window_state
