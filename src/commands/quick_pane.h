// The quick pane: the floating quick-capture panel "quick-pane", its system-wide shortcut and
// the commands show_quick_pane, dismiss_quick_pane, toggle_quick_pane and
// update_quick_pane_shortcut. Everything here runs on the main thread. Windows, panels and key
// grabs are reached through `QuickPaneHost`, so that this module knows nothing of GTK or X11.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace quorla::commands {

inline constexpr std::string_view kQuickPaneLabel = "quick-pane";
inline constexpr std::string_view kQuickPanePage = "quick-pane.html";
inline constexpr std::string_view kQuickPaneTitle = "Quick Entry";
inline constexpr std::string_view kDefaultQuickPaneShortcut = "CommandOrControl+Shift+.";
// Logical pixels: the window's inner size and the size the centring works with.
inline constexpr double kQuickPaneWidth = 800.0;
inline constexpr double kQuickPaneHeight = 700.0;
// The debug text of the panel registry's lookup error.
inline constexpr std::string_view kPanelNotFound = "PanelNotFound";

// A monitor in physical pixels.
struct Monitor {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
  bool operator==(const Monitor&) const = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

// A logical extent times the scale factor, in physical pixels: truncated toward zero,
// saturating at the limits of int32, and 0 for a scale that is not a number.
std::int32_t scaled_extent(double logical, double scale);

// The top-left corner that centres the 800 x 700 panel on the monitor. The half of
// (monitor extent - panel extent) truncates toward zero; a sum beyond int32 saturates.
PhysicalPosition centred_panel_position(const Monitor& monitor);

// What the window callback asks of the panel's window.
struct PanelOptions {
  std::string label;
  std::string page;
  std::string title;
  double width = 0;  // logical pixels
  double height = 0;
  bool resizable = false;
  bool decorations = false;
  bool transparent = false;
  bool centred = false;
};

// A floating panel as the panel extension hands it out (shared; valid after the registry's
// lock is released).
class Panel {
 public:
  virtual ~Panel() = default;
  virtual bool is_visible() const = 0;
  // Ordered to the front without activating anything else, then given the keyboard, with the
  // page as the focused content.
  virtual void show_and_make_key() = 0;
  virtual void resign_key() = 0;
  virtual void hide() = 0;
  virtual void set_floating(bool value) = 0;
  virtual void set_hides_on_deactivate(bool value) = 0;
  virtual void set_becomes_key_only_if_needed(bool value) = 0;
};

enum class ShortcutState { pressed, released };
using ShortcutHandler = std::function<void(ShortcutState)>;

// The application as this module uses it: the shell's pointer, monitor and window queries,
// the floating-panel extension and the global-shortcut extension. Errors are descriptions.
class QuickPaneHost {
 public:
  virtual ~QuickPaneHost() = default;

  // Shell. Positions and sizes are physical pixels.
  virtual std::expected<std::pair<double, double>, std::string> cursor_position() = 0;
  // The monitor holding the point, nothing when none does, or an error.
  virtual std::expected<std::optional<Monitor>, std::string> monitor_from_point(double x,
                                                                                double y) = 0;
  virtual std::optional<Monitor> primary_monitor() = 0;
  virtual bool has_window(std::string_view label) = 0;
  virtual std::expected<void, std::string> set_window_position(std::string_view label,
                                                               PhysicalPosition position) = 0;

  // Floating panels: builds the window with its web view, turns it into a panel and enters it
  // in the registry (replacing an earlier one of the label).
  virtual std::expected<std::shared_ptr<Panel>, std::string> build_panel(
      const PanelOptions& options) = 0;
  // The registered panel, or nothing (the lookup error `PanelNotFound`).
  virtual std::shared_ptr<Panel> find_panel(std::string_view label) = 0;

  // Global shortcuts, by accelerator text.
  virtual std::expected<void, std::string> parse_shortcut(std::string_view accelerator) = 0;
  virtual std::expected<void, std::string> register_shortcut(std::string_view accelerator,
                                                             ShortcutHandler handler) = 0;
  virtual std::expected<void, std::string> unregister_shortcut(std::string_view accelerator) = 0;
  virtual void unregister_all_shortcuts() = 0;
};

// The accelerator whose registration last succeeded, process-wide; the mutex is held for a
// whole replacement and taken only on the main thread.
struct QuickPaneShortcut {
  std::mutex mutex;
  std::optional<std::string> accelerator;
};
QuickPaneShortcut& current_quick_pane_shortcut();

// Creates the hidden quick pane; called once by the set-up step.
std::expected<void, std::string> create_quick_pane_panel(QuickPaneHost& app);
// Replaces the quick pane's shortcut: the old one is released first, whatever follows.
std::expected<void, std::string> register_quick_pane_shortcut(QuickPaneHost& app,
                                                              std::string_view accelerator);
// The handler of each registration: toggles the pane on a key press.
void on_quick_pane_shortcut(QuickPaneHost& app, ShortcutState state);
std::shared_ptr<Panel> get_quick_pane_panel(QuickPaneHost& app);

// Sets a panel property by name; unknown names are ignored.
void set_panel_property(Panel& panel, std::string_view name, bool value);

// The commands. Answers: success (null on the wire) or the error text.
std::expected<void, std::string> show_quick_pane(QuickPaneHost& app);
void dismiss_quick_pane(QuickPaneHost& app);
std::expected<void, std::string> toggle_quick_pane(QuickPaneHost& app);
std::expected<void, std::string> update_quick_pane_shortcut(
    QuickPaneHost& app, const std::optional<std::string>& shortcut);

}  // namespace quorla::commands
