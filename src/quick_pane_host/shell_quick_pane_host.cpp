/*
 * Answers the quick pane's requests by passing them to the toolkit. Monitor and pointer queries
 * look up the default GDK display on each call, while window queries go by label through the
 * stored app. build_panel creates a window, turns it into a floating panel and files it under its
 * label, which is where find_panel later looks. Shortcut calls first parse the accelerator text,
 * then use the one GlobalShortcuts object that create obtained. Failures from these layers are
 * handed back as their own error texts.
 */
#include "src/quick_pane_host/shell_quick_pane_host.h"

#include <cmath>

#include "platform/extensions/floating_panel/screen.h"

namespace quorla::desktop {
namespace {

namespace fp = ext::floating_panel;
namespace gs = ext::global_shortcut;

// The values are matched by position, so their order must follow the fields of commands::Monitor.
commands::Monitor to_monitor(const fp::MonitorGeometry& m) {
  return {m.x, m.y, m.width, m.height, m.scale};
}

// Holds a share of the panel and no state of its own, so several wrappers around one panel act on
// the same window. Compare panels by what they wrap, not by wrapper address.
class PanelOfWindow final : public commands::Panel {
 public:
  explicit PanelOfWindow(std::shared_ptr<fp::FloatingPanel> panel) : panel_(std::move(panel)) {}
  bool is_visible() const override { return panel_->is_visible(); }
  void show_and_make_key() override { panel_->show_and_make_key(); }
  void resign_key() override { panel_->resign_key(); }
  void hide() override { panel_->hide(); }
  void set_floating(bool value) override { panel_->set_floating(value); }
  void set_hides_on_deactivate(bool value) override { panel_->set_hides_on_deactivate(value); }
  void set_becomes_key_only_if_needed(bool value) override {
    panel_->set_becomes_key_only_if_needed(value);
  }

 private:
  std::shared_ptr<fp::FloatingPanel> panel_;
};

// Rounds to the nearest whole number, halves away from zero: 320.5 gives 321, where a bare cast
// would give 320.
int logical(double pixels) {
  return static_cast<int>(std::lround(pixels));
}

}  // namespace

// The shortcuts pointer must not be null, since the shortcut methods dereference it without a
// check.
ShellQuickPaneHost::ShellQuickPaneHost(shell::App app,
                                       std::unique_ptr<gs::GlobalShortcuts> shortcuts)
    : app_(std::move(app)), shortcuts_(std::move(shortcuts)) {}

std::expected<std::shared_ptr<ShellQuickPaneHost>, std::string> ShellQuickPaneHost::create(
    shell::App app) {
  auto shortcuts = gs::GlobalShortcuts::create();
  if (!shortcuts) {
    return std::unexpected(shortcuts.error());
  }
  return std::make_shared<ShellQuickPaneHost>(std::move(app), std::move(*shortcuts));
}

std::expected<std::pair<double, double>, std::string> ShellQuickPaneHost::cursor_position() {
  return fp::pointer_position(gdk_display_get_default());
}

// Has three outcomes: an error without a display, an empty optional when no monitor contains the
// point, and otherwise the monitor.
std::expected<std::optional<commands::Monitor>, std::string> ShellQuickPaneHost::monitor_from_point(
    double x, double y) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return std::unexpected("there is no display");
  }
  std::vector<fp::MonitorGeometry> list = fp::monitors(display);
  // The index refers to this list only, so it must be used before the monitors are fetched again.
  if (auto index = fp::monitor_containing(list, x, y)) {
    return to_monitor(list[*index]);
  }
  return std::optional<commands::Monitor>();
}

// Unlike monitor_from_point, gives the same empty result for a missing display and for a display
// that names no primary monitor.
std::optional<commands::Monitor> ShellQuickPaneHost::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) {
    return std::nullopt;
  }
  if (auto primary = fp::primary_monitor(display)) {
    return to_monitor(*primary);
  }
  return std::nullopt;
}

// A window that is found but no longer alive counts as absent; set_window_position applies the
// same test.
bool ShellQuickPaneHost::has_window(std::string_view label) {
  auto window = app_.window(label);
  return window && window->alive();
}

std::expected<void, std::string> ShellQuickPaneHost::set_window_position(
    std::string_view label, commands::PhysicalPosition position) {
  auto window = app_.window(label);
  if (!window || !window->alive()) {
    return std::unexpected("window not found");
  }
  return fp::move_window(window->gtk_window(), position.x, position.y);
}

std::expected<std::shared_ptr<commands::Panel>, std::string> ShellQuickPaneHost::build_panel(
    const commands::PanelOptions& options) {
  shell::WindowOptions window_options;
  window_options.label = options.label;
  window_options.page = options.page;
  window_options.title = options.title;
  window_options.width = logical(options.width);
  window_options.height = logical(options.height);
  window_options.resizable = options.resizable;
  window_options.decorations = options.decorations;
  window_options.transparent = options.transparent;
  window_options.center = options.centred;
  // Realised hidden, so that the window manager sees the panel's hints when it first maps it.
  window_options.visible = false;
  window_options.skip_taskbar = true;
  window_options.always_on_top = true;
  auto window = app_.create_window(window_options);
  if (!window) {
    return std::unexpected(window.error());
  }
  auto panel = fp::FloatingPanel::adopt(window->gtk_window());
  // Must come before the return, which moves the pointer away and would leave an empty one to
  // register.
  panels_.insert(options.label, panel);
  return std::make_shared<PanelOfWindow>(std::move(panel));
}

// Makes a new wrapper on each call, or returns null when no panel is registered under the label.
std::shared_ptr<commands::Panel> ShellQuickPaneHost::find_panel(std::string_view label) {
  auto panel = panels_.find(label);
  if (!panel) {
    return nullptr;
  }
  return std::make_shared<PanelOfWindow>(std::move(panel));
}

// Only checks that the text parses; the result is dropped and nothing is registered.
std::expected<void, std::string> ShellQuickPaneHost::parse_shortcut(std::string_view accelerator) {
  auto parsed = gs::parse_accelerator(accelerator);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  return {};
}

std::expected<void, std::string> ShellQuickPaneHost::register_shortcut(
    std::string_view accelerator, commands::ShortcutHandler handler) {
  auto parsed = gs::parse_accelerator(accelerator);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  return shortcuts_->register_shortcut(
      *parsed, [handler = std::move(handler)](const gs::Accelerator&, gs::ShortcutState state) {
        // The handler runs for releases as well as presses, so it must look at the state to act
        // once per keystroke.
        handler(state == gs::ShortcutState::pressed ? commands::ShortcutState::pressed
                                                    : commands::ShortcutState::released);
      });
}

std::expected<void, std::string> ShellQuickPaneHost::unregister_shortcut(
    std::string_view accelerator) {
  auto parsed = gs::parse_accelerator(accelerator);
  if (!parsed) {
    return std::unexpected(parsed.error());
  }
  return shortcuts_->unregister(*parsed);
}

void ShellQuickPaneHost::unregister_all_shortcuts() {
  shortcuts_->unregister_all();
}

}  // namespace quorla::desktop
