// Floating panels: a GTK toplevel turned into a quick-capture panel (no decorations, utility
// window, above other windows, on every workspace, outside the taskbar and pager), and the
// registry of panels by window label. Panels are main-thread objects; the registry may be
// read from any thread.
#pragma once

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorla::ext::floating_panel {

class FloatingPanel {
 public:
  // Applies the panel's window hints. The window should be realised and not yet shown, so
  // that the window manager reads the hints when it first maps it.
  static std::shared_ptr<FloatingPanel> adopt(GtkWindow* window);
  ~FloatingPanel();
  FloatingPanel(const FloatingPanel&) = delete;
  FloatingPanel& operator=(const FloatingPanel&) = delete;

  GtkWindow* window() const { return window_; }  // null once the window is destroyed
  bool is_visible() const;
  // Maps the panel with its window-manager state (above, on every workspace, outside the taskbar
  // and pager: set again at every showing), raises it and gives it the keyboard with its content
  // focused.
  void show_and_make_key();
  void resign_key();
  void hide();

  void set_floating(bool value);
  void set_hides_on_deactivate(bool value);
  void set_becomes_key_only_if_needed(bool value);

 private:
  explicit FloatingPanel(GtkWindow* window);
  // Above other windows (unless set_floating(false)), on every workspace, outside the taskbar
  // and the pager.
  void apply_window_manager_state();
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);

  GtkWindow* window_;
  gulong focus_out_handler_ = 0;
  bool floating_ = true;
  bool hides_on_deactivate_ = false;
};

class PanelRegistry {
 public:
  // Enters a panel under its label, replacing (and releasing) an earlier one.
  void insert(std::string label, std::shared_ptr<FloatingPanel> panel);
  // The panel, or null: the lookup error PanelNotFound.
  std::shared_ptr<FloatingPanel> find(std::string_view label) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FloatingPanel>, std::less<>> panels_;
};

}  // namespace quorla::ext::floating_panel
