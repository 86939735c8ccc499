// The quick pane's host on the real application: the shell's windows, the floating-panel
// registry and the X11 global shortcuts behind the interface that src/commands/quick_pane uses.
// Main thread only, like the quick pane itself.
//
// Start-up: create(app) stands for registering the global-shortcut extension; then
// register_quick_pane_shortcut and create_quick_pane_panel with the host. When the main window
// is asked to close: hide get_quick_pane_panel(host) and call unregister_all_shortcuts().
#pragma once

#include <memory>

#include "platform/extensions/floating_panel/panel.h"
#include "platform/extensions/global_shortcut/global_shortcut.h"
#include "platform/shell/app.h"
#include "src/commands/quick_pane.h"

namespace quorla::desktop {

class ShellQuickPaneHost final : public commands::QuickPaneHost {
 public:
  ShellQuickPaneHost(shell::App app,
                     std::unique_ptr<ext::global_shortcut::GlobalShortcuts> shortcuts);

  // The global-shortcut extension: fails when the display is not X11.
  static std::expected<std::shared_ptr<ShellQuickPaneHost>, std::string> create(shell::App app);

  std::expected<std::pair<double, double>, std::string> cursor_position() override;
  std::expected<std::optional<commands::Monitor>, std::string> monitor_from_point(
      double x, double y) override;
  std::optional<commands::Monitor> primary_monitor() override;
  bool has_window(std::string_view label) override;
  std::expected<void, std::string> set_window_position(
      std::string_view label, commands::PhysicalPosition position) override;

  std::expected<std::shared_ptr<commands::Panel>, std::string> build_panel(
      const commands::PanelOptions& options) override;
  std::shared_ptr<commands::Panel> find_panel(std::string_view label) override;

  std::expected<void, std::string> parse_shortcut(std::string_view accelerator) override;
  std::expected<void, std::string> register_shortcut(std::string_view accelerator,
                                                     commands::ShortcutHandler handler) override;
  std::expected<void, std::string> unregister_shortcut(std::string_view accelerator) override;
  void unregister_all_shortcuts() override;

  ext::floating_panel::PanelRegistry& panels() { return panels_; }

 private:
  shell::App app_;
  std::unique_ptr<ext::global_shortcut::GlobalShortcuts> shortcuts_;
  ext::floating_panel::PanelRegistry panels_;
};

}  // namespace quorla::desktop
