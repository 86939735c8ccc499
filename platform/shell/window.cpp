/*
 * Creates the shell's GTK windows, turns their signals into page events and app events, and gives
 * callers a handle to act on them. The app's map and the handles share one state per window, while
 * signal handlers receive it as a raw pointer that the map's entry keeps valid. Creation attaches
 * the web view, registers the state, connects the signals and runs the extension hooks before the
 * toplevel is shown. A close passes the delete handler, which may first give the page time, and
 * then the destroy handler, which marks the state dead and may end the app. From then on handle
 * calls do nothing or return a default.
 */
#include <algorithm>

#include "base/log.h"
#include "platform/shell/detail.h"
#include "platform/shell/page_interface.h"

namespace quorla::shell {

namespace {

constexpr std::string_view kLog = "quorla_shell";

using detail::AppState;
using detail::WindowState;

// How long a page that finishes its writes first may hold its window's close back.
constexpr guint kCloseGraceMs = 8000;

// Runs when the page has not closed its window within the grace time. close_handed_over is already
// set by then, so the delete-event this close causes goes straight through on_delete.
gboolean on_close_grace(gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise on_destroy
  // would try to remove a source that no longer exists.
  window->close_timer = 0;
  quorla::log::warn(kLog, "window {} did not finish closing in time; closing it", window->label);
  gtk_window_close(GTK_WINDOW(window->window));
  return G_SOURCE_REMOVE;
}

constexpr std::string_view kCloseRequested = "quorla://close-requested";

// Only a listener registered by the window's own view counts. Another view listening for the same
// event cannot finish this page's writes, so it must not hold the close back.
bool page_hears_close(const WindowState& window, const EventTarget& target) {
  return std::ranges::any_of(window.app->listeners.matching(kCloseRequested, &target),
                             [&](const Listener& l) { return l.view == window.view_id; });
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  // Whatever asks for the close (the window manager, a menu, the page), a page that listens
  // for it finishes what it is writing first; it closes the window again when done.
  auto target = EventTarget::window(window->label);
  // The flag lets the page hold the close back once. The first request returns TRUE, which stops
  // GTK from destroying the window; a second one, from the page, the user or the timer, falls
  // through to the app event and the destruction.
  if (!window->close_handed_over && page_hears_close(*window, target)) {
    window->close_handed_over = true;
    window->app->emit(&target, std::string(kCloseRequested), "null");
    // The timer holds a raw pointer to the state, so on_destroy has to cancel it when the page
    // closes the window sooner.
    window->close_timer = g_timeout_add(kCloseGraceMs, on_close_grace, window);
    return TRUE;
  }
  window->app->run_event({RunEvent::Kind::WindowCloseRequested, window->label});
  return FALSE;  // the close goes ahead
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  AppState& app = *window->app;
  // Keep the state alive while the handlers below look at it.
  std::shared_ptr<WindowState> keep;
  if (auto it = app.windows.find(window->label); it != app.windows.end())
    keep = it->second;
  // Cleared before any callback below, so handles held elsewhere already refuse to touch the
  // widget while it is being torn down.
  window->alive = false;
  if (window->close_timer != 0) {
    g_source_remove(window->close_timer);
    window->close_timer = 0;
  }
  // WebKit may keep the content manager a while longer: no message may reach a freed window.
  if (window->content) {
    g_signal_handlers_disconnect_by_data(window->content.get(), window);
    window->content.reset();
  }
  window->view = nullptr;
  app.listeners.drop_view(window->view_id);
  // Erased before the event and the count below: handlers no longer find the window under its
  // label, and the scan does not count it. The label is still readable because keep holds the
  // state.
  app.windows.erase(window->label);
  app.run_event({RunEvent::Kind::WindowDestroyed, window->label});
  // Only windows marked from_window_list decide the app's life. With two of them open, closing the
  // first leaves any_left true; closing the second requests the exit, even if unmarked windows
  // remain.
  if (window->from_window_list) {
    bool any_left = false;
    for (const auto& [label, other] : app.windows)
      any_left |= other->from_window_list;
    if (!any_left)
      app.request_exit(app.exit_code);
  }
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  // Set before the events go out, so a handler that asks is_focused gets the new answer. Returning
  // FALSE lets GTK do its own focus handling as well.
  window->focused = true;
  auto target = EventTarget::window(window->label);
  window->app->emit(&target, "quorla://focus", "null");
  window->app->run_event({RunEvent::Kind::WindowFocused, window->label});
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  window->focused = false;
  auto target = EventTarget::window(window->label);
  window->app->emit(&target, "quorla://blur", "null");
  window->app->run_event({RunEvent::Kind::WindowBlurred, window->label});
  return FALSE;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* window = static_cast<WindowState*>(data);
  // GTK also sends configure-event when a window only moves. A window dragged at 800 by 600
  // matches the stored size and emits nothing; a change to 801 by 600 is stored and reported.
  if (event->width == window->width && event->height == window->height)
    return FALSE;
  window->width = event->width;
  window->height = event->height;
  auto target = EventTarget::window(window->label);
  window->app->emit(&target, "quorla://resize",
                    nlohmann::json{{"width", event->width}, {"height", event->height}}.dump());
  window->app->run_event(
      {RunEvent::Kind::WindowResized, window->label, event->width, event->height});
  return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  static_cast<WindowState*>(data)->gdk_state = event->new_window_state;
  return FALSE;
}

// Must run before the widget is realized, since the visual is fixed from then on. Without an RGBA
// visual or a compositor the window stays opaque.
void make_transparent(GtkWidget* widget) {
  GdkScreen* screen = gtk_widget_get_screen(widget);
  GdkVisual* visual = gdk_screen_get_rgba_visual(screen);
  if (visual == nullptr || !gdk_screen_is_composited(screen))
    return;
  gtk_widget_set_visual(widget, visual);
  gtk_widget_set_app_paintable(widget, TRUE);
}

}  // namespace

std::expected<Window, std::string> App::create_window(const WindowOptions& options) const {
  auto& app = *state_;
  if (!is_valid_label(options.label))
    return std::unexpected("invalid window label");
  if (auto it = app.windows.find(options.label); it != app.windows.end()) {
    return std::unexpected("a window labelled " + options.label + " already exists");
  }
  auto window = std::make_shared<WindowState>();
  window->app = &app;
  window->label = options.label;
  window->view_id = app.next_view_id++;

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window->window = widget;
  GtkWindow* gtk = GTK_WINDOW(widget);
  gtk_window_set_title(gtk, options.title.c_str());
  gtk_window_set_default_size(gtk, options.width, options.height);
  if (options.min_width || options.min_height) {
    // A limit that is not given becomes 0: a min_width of 400 alone yields 400 by 0, which leaves
    // the height without a floor from these hints.
    GdkGeometry hints{};
    hints.min_width = options.min_width.value_or(0);
    hints.min_height = options.min_height.value_or(0);
    gtk_window_set_geometry_hints(gtk, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_window_set_resizable(gtk, options.resizable);
  gtk_window_set_decorated(gtk, options.decorations);
  gtk_window_set_keep_above(gtk, options.always_on_top);
  gtk_window_set_skip_taskbar_hint(gtk, options.skip_taskbar);
  if (options.center)
    gtk_window_set_position(gtk, GTK_WIN_POS_CENTER);
  // Comes before the web view is attached, because attach_web_view clears the page's background
  // only if the window already has the RGBA visual.
  if (options.transparent)
    make_transparent(widget);

  if (auto attached = detail::attach_web_view(app, *window, options); !attached) {
    // The signals are not connected and the map has no entry yet, so on_destroy does not run here
    // and this path does its own cleanup. The label stays free for another try.
    window->content.reset();
    gtk_widget_destroy(widget);
    return std::unexpected(attached.error());
  }
  // The map's reference keeps the state alive for the raw pointers handed to the signals below.
  app.windows[options.label] = window;

  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), window.get());
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), window.get());
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), window.get());
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), window.get());
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), window.get());
  g_signal_connect(widget, "window-state-event", G_CALLBACK(on_state), window.get());

  // Shows the view inside the toplevel, which itself stays hidden, so the extension hooks run
  // before anything is on screen.
  gtk_widget_show_all(GTK_WIDGET(window->view));
  {
    // A copy: an extension may register another one from its hook.
    auto extensions = app.extensions;
    App handle = app.handle();
    for (const auto& extension : extensions) {
      if (extension.on_window_created)
        extension.on_window_created(handle, Window(window));
    }
  }
  if (options.visible) {
    // Has to be set before the window is shown, as it is read when the window is mapped.
    if (!options.focus)
      gtk_window_set_focus_on_map(gtk, FALSE);
    gtk_widget_show(widget);
    if (options.focus)
      gtk_window_present(gtk);
  } else {
    // Creates the underlying GDK window without mapping it. gtk_window_close, which Window::close
    // relies on, ignores a window that is not realized.
    gtk_widget_realize(widget);
  }
  quorla::log::debug(kLog, "window {} created", options.label);
  return Window(window);
}

// ---- Window ----

const std::string& Window::label() const {
  // Needs no alive check: the label belongs to the state, not to the widget, and outlives the
  // window.
  return state_->label;
}
bool Window::alive() const {
  return state_->alive;
}
GtkWindow* Window::gtk_window() const {
  return state_->alive ? GTK_WINDOW(state_->window) : nullptr;
}
WebKitWebView* Window::web_view() const {
  return state_->alive ? state_->view : nullptr;
}

std::string Window::url() const {
  // on_destroy sets the view to null, so this check also keeps a null view away from WebKit.
  if (!state_->alive)
    return {};
  const char* uri = webkit_web_view_get_uri(state_->view);
  return uri == nullptr ? std::string() : std::string(uri);
}

// Leaves the calling method with the given value once the window is destroyed, and otherwise
// declares gtk for the lines after it. It expands to several statements, so it belongs at the top
// of a body, not under an unbraced if. An empty argument gives a plain return for void methods.
#define QUORLA_WINDOW_OR(value) \
  if (!state_->alive)           \
    return value;               \
  GtkWindow* gtk = GTK_WINDOW(state_->window)

void Window::show() const {
  QUORLA_WINDOW_OR();
  gtk_widget_show(GTK_WIDGET(gtk));
}
void Window::hide() const {
  QUORLA_WINDOW_OR();
  gtk_widget_hide(GTK_WIDGET(gtk));
}
void Window::close() const {
  QUORLA_WINDOW_OR();
  // Asks rather than destroys: the request goes through on_delete, so a listening page may delay
  // it.
  gtk_window_close(gtk);
}
void Window::set_focus() const {
  QUORLA_WINDOW_OR();
  gtk_window_present_with_time(gtk, GDK_CURRENT_TIME);
}
void Window::minimize() const {
  QUORLA_WINDOW_OR();
  gtk_window_iconify(gtk);
}
void Window::unminimize() const {
  QUORLA_WINDOW_OR();
  gtk_window_deiconify(gtk);
}
void Window::maximize() const {
  QUORLA_WINDOW_OR();
  gtk_window_maximize(gtk);
}
void Window::unmaximize() const {
  QUORLA_WINDOW_OR();
  gtk_window_unmaximize(gtk);
}
void Window::toggle_maximize() const {
  QUORLA_WINDOW_OR();
  if (gtk_window_is_maximized(gtk)) {
    gtk_window_unmaximize(gtk);
  } else {
    gtk_window_maximize(gtk);
  }
}
void Window::set_fullscreen(bool value) const {
  QUORLA_WINDOW_OR();
  if (value) {
    gtk_window_fullscreen(gtk);
  } else {
    gtk_window_unfullscreen(gtk);
  }
}
bool Window::is_maximized() const {
  QUORLA_WINDOW_OR(false);
  return gtk_window_is_maximized(gtk);
}
bool Window::is_minimized() const {
  if (!state_->alive)
    return false;
  // GTK 3 has no window query for this state, so the answer is the mask on_state last stored. It
  // changes when the window system reports the change, not when minimize is called.
  return (state_->gdk_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
}
bool Window::is_fullscreen() const {
  if (!state_->alive)
    return false;
  return (state_->gdk_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}
bool Window::is_visible() const {
  QUORLA_WINDOW_OR(false);
  return gtk_widget_get_visible(GTK_WIDGET(gtk));
}
bool Window::is_focused() const {
  // The flag may still be set if the window was destroyed while focused, hence the alive check.
  return state_->alive && state_->focused;
}
bool Window::is_decorated() const {
  QUORLA_WINDOW_OR(false);
  return gtk_window_get_decorated(gtk);
}
bool Window::is_resizable() const {
  QUORLA_WINDOW_OR(false);
  return gtk_window_get_resizable(gtk);
}
std::string Window::title() const {
  QUORLA_WINDOW_OR({});
  const char* title = gtk_window_get_title(gtk);
  return title == nullptr ? std::string() : std::string(title);
}
std::pair<int, int> Window::inner_size() const {
  QUORLA_WINDOW_OR({});
  int width = 0, height = 0;
  // In logical pixels: 800 by 600 at a scale factor of 2 covers 1600 by 1200 device pixels.
  gtk_window_get_size(gtk, &width, &height);
  return {width, height};
}
std::pair<int, int> Window::outer_position() const {
  QUORLA_WINDOW_OR({});
  int x = 0, y = 0;
  gtk_window_get_position(gtk, &x, &y);
  return {x, y};
}
double Window::scale_factor() const {
  // A closed window answers 1.0 rather than 0, so sizes multiplied or divided by it stay usable.
  QUORLA_WINDOW_OR(1.0);
  return gtk_widget_get_scale_factor(GTK_WIDGET(gtk));
}
void Window::start_dragging() const {
  QUORLA_WINDOW_OR();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  // The method gets no mouse event, so the pointer is asked for its position in root coordinates,
  // which the move drag expects. The drag is started as one of button 1.
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(gtk, 1, x, y, gtk_get_current_event_time());
}

#undef QUORLA_WINDOW_OR

}  // namespace quorla::shell
