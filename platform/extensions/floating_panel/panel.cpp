#include "platform/extensions/floating_panel/panel.h"

#include <gdk/gdkx.h>

#include <utility>

namespace quorla::ext::floating_panel {

std::shared_ptr<FloatingPanel> FloatingPanel::adopt(GtkWindow* window) {
  return std::shared_ptr<FloatingPanel>(new FloatingPanel(window));
}

FloatingPanel::FloatingPanel(GtkWindow* window) : window_(window) {
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_window_set_decorated(window_, FALSE);
  gtk_window_set_type_hint(window_, GDK_WINDOW_TYPE_HINT_UTILITY);
  apply_window_manager_state();
  focus_out_handler_ =
      g_signal_connect(window_, "focus-out-event", G_CALLBACK(&FloatingPanel::on_focus_out), this);
}

FloatingPanel::~FloatingPanel() {
  if (window_ != nullptr) {
    g_signal_handler_disconnect(window_, focus_out_handler_);
    g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  }
}

bool FloatingPanel::is_visible() const {
  return window_ != nullptr && gtk_widget_get_visible(GTK_WIDGET(window_));
}

// A window manager drops the state of a window when it is unmapped (openbox forgets "on every
// workspace", and GTK then remembers the window as not sticky), so the state goes with every
// showing, not only the first.
void FloatingPanel::apply_window_manager_state() {
  gtk_window_set_keep_above(window_, floating_);
  gtk_window_stick(window_);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);
}

void FloatingPanel::show_and_make_key() {
  if (window_ == nullptr) {
    return;
  }
  if (!gtk_widget_get_visible(GTK_WIDGET(window_))) {
    apply_window_manager_state();
  }
  gtk_widget_show(GTK_WIDGET(window_));
  // The shortcut's key event went to our root-window filter, not to a GTK window, so GTK's user
  // time is stale: the server's current time makes the window manager hand over the focus.
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
  guint32 now = (gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window))
                    ? gdk_x11_get_server_time(gdk_window)
                    : GDK_CURRENT_TIME;
  gtk_window_present_with_time(window_, now);
  if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(window_))) {
    gtk_widget_grab_focus(content);
  }
}

// X11 has no key status to give back without naming the next window: the window manager
// chooses it when the panel is unmapped, which returns the keyboard to where it was before.
void FloatingPanel::resign_key() {}

void FloatingPanel::hide() {
  if (window_ != nullptr) {
    gtk_widget_hide(GTK_WIDGET(window_));
  }
}

void FloatingPanel::set_floating(bool value) {
  floating_ = value;
  if (window_ != nullptr) {
    gtk_window_set_keep_above(window_, value);
  }
}

void FloatingPanel::set_hides_on_deactivate(bool value) {
  hides_on_deactivate_ = value;
}

void FloatingPanel::set_becomes_key_only_if_needed(bool value) {
  if (window_ != nullptr) {
    gtk_window_set_focus_on_map(window_, !value);
  }
}

gboolean FloatingPanel::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  auto* panel = static_cast<FloatingPanel*>(self);
  if (panel->hides_on_deactivate_) {
    panel->hide();
  }
  return FALSE;
}

void PanelRegistry::insert(std::string label, std::shared_ptr<FloatingPanel> panel) {
  std::shared_ptr<FloatingPanel> replaced;
  {
    std::lock_guard lock(mutex_);
    auto& slot = panels_[std::move(label)];
    replaced = std::exchange(slot, std::move(panel));
  }
  // `replaced` is released here, outside the lock.
}

std::shared_ptr<FloatingPanel> PanelRegistry::find(std::string_view label) const {
  std::lock_guard lock(mutex_);
  auto it = panels_.find(label);
  return it == panels_.end() ? nullptr : it->second;
}

}  // namespace quorla::ext::floating_panel
