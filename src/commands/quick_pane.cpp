/*
 * Positions, shows, hides and toggles one floating panel, and binds a global shortcut to the
 * toggle. The panel is looked up by its label on each use, so it must have been created before it
 * can be shown; until then showing fails with a not-found error. A key press runs from the
 * registered handler through the toggle to either show or dismiss, depending on what the panel
 * itself reports. The one piece of state held here is the current accelerator, guarded by a mutex
 * while it is replaced.
 */
#include "src/commands/quick_pane.h"

#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/log.h"

namespace quorla::commands {
namespace {

constexpr std::string_view kLog = "quorla_desktop_lib::commands::quick_pane";

// Clamps instead of wrapping: a monitor at x = 2147483647 plus a centring offset of 560 gives
// 2147483647, not a negative coordinate.
std::int32_t saturate(std::int64_t value) {
  constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value < lo ? lo : (value > hi ? hi : value));
}

std::string register_error(std::string_view accelerator, std::string_view description) {
  return fmt::format("Failed to register shortcut '{}': {}", accelerator, description);
}

// The locked part of register_quick_pane_shortcut.
std::expected<void, std::string> replace_shortcut(QuickPaneHost& app,
                                                  std::optional<std::string>& store,
                                                  std::string_view accelerator) {
  // exchange empties the store before anything can fail. If a later step returns an error, the
  // store stays empty and does not name a shortcut that has been given up.
  if (std::optional<std::string> old = std::exchange(store, std::nullopt)) {
    log::debug(kLog, "Unregistering old quick pane shortcut: {}", *old);
    // Trouble with the old shortcut is only logged, so an accelerator that can no longer be parsed
    // or released does not block setting a new one.
    if (auto parsed = app.parse_shortcut(*old); !parsed) {
      log::warn(kLog, "Failed to parse old shortcut '{}': {}", *old, parsed.error());
    } else if (auto released = app.unregister_shortcut(*old); !released) {
      log::warn(kLog, "Failed to unregister old shortcut '{}': {}", *old, released.error());
    }
  }
  // Runs after the old shortcut is released, so a malformed accelerator leaves the pane without a
  // shortcut until a later call succeeds.
  if (auto parsed = app.parse_shortcut(accelerator); !parsed) {
    return std::unexpected(register_error(accelerator, parsed.error()));
  }
  // The handler keeps a reference to app, so the host must outlive the registration.
  auto registered = app.register_shortcut(
      accelerator, [&app](ShortcutState state) { on_quick_pane_shortcut(app, state); });
  if (!registered) {
    return std::unexpected(register_error(accelerator, registered.error()));
  }
  // Recorded only after registration succeeds, so the next replacement has the right accelerator
  // to release.
  store = std::string(accelerator);
  log::debug(kLog, "Registered quick pane shortcut: {}", accelerator);
  return {};
}

}  // namespace

std::int32_t scaled_extent(double logical, double scale) {
  double value = logical * scale;
  // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(value)) {
    return 0;
  }
  // Converting a double outside the int32 range is undefined, so both ends are cut off before the
  // cast. Within range the fraction is dropped: 800 * 1.333 = 1066.4 becomes 1066.
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

PhysicalPosition centred_panel_position(const Monitor& monitor) {
  // 64-bit intermediates: the differences and sums of int32 extents cannot overflow there,
  // and C++ division truncates toward zero as the centring wants.
  std::int64_t panel_width = scaled_extent(kQuickPaneWidth, monitor.scale);
  std::int64_t panel_height = scaled_extent(kQuickPaneHeight, monitor.scale);
  // On a 1920 x 1080 monitor at the origin with scale 1 this gives left (1920 - 800) / 2 = 560 and
  // top (1080 - 700) / 2 = 190. A panel larger than the monitor gives a negative offset: at 1366 x
  // 768 with scale 2 the panel is 1600 x 1400 and the corner is (-117, -316).
  std::int64_t left = monitor.x + (static_cast<std::int64_t>(monitor.width) - panel_width) / 2;
  std::int64_t top = monitor.y + (static_cast<std::int64_t>(monitor.height) - panel_height) / 2;
  return {saturate(left), saturate(top)};
}

// Created on first use and shared by all callers through the reference.
QuickPaneShortcut& current_quick_pane_shortcut() {
  static QuickPaneShortcut shortcut;
  return shortcut;
}

std::expected<void, std::string> create_quick_pane_panel(QuickPaneHost& app) {
  log::debug(kLog, "Creating quick pane as NSPanel (macOS)");
  PanelOptions options{
      .label = std::string(kQuickPaneLabel),
      .page = std::string(kQuickPanePage),
      .title = std::string(kQuickPaneTitle),
      .width = kQuickPaneWidth,
      .height = kQuickPaneHeight,
      .resizable = false,
      .decorations = false,
      .transparent = true,
      .centred = true,
  };
  auto panel = app.build_panel(options);
  if (!panel) {
    return std::unexpected("Failed to create quick pane panel: " + panel.error());
  }
  // The name must match one that set_panel_property knows, because an unknown name is dropped
  // without an error.
  set_panel_property(**panel, "is_floating_panel", true);
  (*panel)->hide();
  log::info(kLog, "Quick pane NSPanel created (hidden)");
  return {};
}

std::expected<void, std::string> register_quick_pane_shortcut(QuickPaneHost& app,
                                                              std::string_view accelerator) {
  QuickPaneShortcut& current = current_quick_pane_shortcut();
  // Built unlocked so that lock() runs inside the try, where a system_error becomes an error
  // result, while the lock itself lives to the end of the function and covers the whole
  // replacement. The mutex is not recursive, so the host must not re-enter this function during
  // that time.
  std::unique_lock<std::mutex> lock(current.mutex, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string("Failed to lock shortcut mutex: ") + e.what());
  }
  return replace_shortcut(app, current.accelerator, accelerator);
}

void on_quick_pane_shortcut(QuickPaneHost& app, ShortcutState state) {
  // Acting on the release as well would toggle twice per keystroke and undo the press.
  if (state != ShortcutState::pressed) {
    return;
  }
  log::info(kLog, "Quick pane shortcut triggered");
  // There is no caller to hand an error to here, so it ends in the log.
  if (auto toggled = toggle_quick_pane(app); !toggled) {
    log::error(kLog, "Failed to toggle quick pane: {}", toggled.error());
  }
}

std::shared_ptr<Panel> get_quick_pane_panel(QuickPaneHost& app) {
  return app.find_panel(kQuickPaneLabel);
}

void set_panel_property(Panel& panel, std::string_view name, bool value) {
  if (name == "hides_on_deactivate" || name == "hidesOnDeactivate") {
    panel.set_hides_on_deactivate(value);
  } else if (name == "becomesKeyOnlyIfNeeded") {
    panel.set_becomes_key_only_if_needed(value);
  } else if (name == "is_floating_panel") {
    panel.set_floating(value);
  }
}

// Placement is best effort: failures there are logged and the panel still opens where it was. Only
// a missing panel is returned as an error.
std::expected<void, std::string> show_quick_pane(QuickPaneHost& app) {
  log::info(kLog, "Showing quick pane window");
  // Without a cursor position no monitor is looked up, not even the primary one.
  if (auto cursor = app.cursor_position(); !cursor) {
    log::warn(kLog, "Failed to get cursor position: {}", cursor.error());
  } else {
    auto [x, y] = *cursor;
    log::debug(kLog, "Cursor position: ({}, {})", x, y);
    std::optional<Monitor> monitor;
    // An error and an empty answer both fall back to the primary monitor, which may be absent too;
    // then no move is made.
    if (auto found = app.monitor_from_point(x, y); !found) {
      log::warn(kLog, "Failed to get monitor from point: {}", found.error());
      monitor = app.primary_monitor();
    } else if (!found->has_value()) {
      log::warn(kLog, "No monitor found at cursor position, trying primary monitor");
      monitor = app.primary_monitor();
    } else {
      monitor = **found;
    }
    if (monitor) {
      log::debug(kLog, "Monitor: pos=({}, {}), size={}x{}, scale={}", monitor->x, monitor->y,
                 monitor->width, monitor->height, monitor->scale);
      PhysicalPosition position = centred_panel_position(*monitor);
      log::debug(kLog, "Calculated position: ({}, {})", position.x, position.y);
      if (app.has_window(kQuickPaneLabel)) {
        if (auto moved = app.set_window_position(kQuickPaneLabel, position); !moved) {
          log::warn(kLog, "Failed to set window position: {}", moved.error());
        }
      }
    }
  }
  // Showing comes after the move, so the panel does not appear at its old place and then jump.
  std::shared_ptr<Panel> panel = get_quick_pane_panel(app);
  if (!panel) {
    return std::unexpected(fmt::format("Quick pane panel not found: {}", kPanelNotFound));
  }
  panel->show_and_make_key();
  log::debug(kLog, "Quick pane panel shown (macOS)");
  return {};
}

void dismiss_quick_pane(QuickPaneHost& app) {
  std::shared_ptr<Panel> panel = get_quick_pane_panel(app);
  // A missing or already hidden panel makes this a no-op, so repeated dismissals do nothing.
  if (!panel || !panel->is_visible()) {
    return;
  }
  log::info(kLog, "Dismissing quick pane window");
  // Giving up the keyboard before hiding keeps the main window from being activated.
  panel->resign_key();
  panel->hide();
  log::debug(kLog, "Quick pane panel dismissed (macOS)");
}

std::expected<void, std::string> toggle_quick_pane(QuickPaneHost& app) {
  log::info(kLog, "Toggling quick pane window");
  // Visibility is asked of the panel rather than remembered, so hiding it by other means cannot
  // put the toggle out of step. A missing panel falls through to show_quick_pane, which reports
  // it.
  if (std::shared_ptr<Panel> panel = get_quick_pane_panel(app); panel && panel->is_visible()) {
    dismiss_quick_pane(app);
    return {};
  }
  return show_quick_pane(app);
}

std::expected<void, std::string> update_quick_pane_shortcut(
    QuickPaneHost& app, const std::optional<std::string>& shortcut) {
  std::string accelerator = shortcut.value_or(std::string(kDefaultQuickPaneShortcut));
  log::info(kLog, "Updating quick pane shortcut to: {}", accelerator);
  // On failure the previous shortcut is not restored, since it was released before the new one was
  // tried.
  auto registered = register_quick_pane_shortcut(app, accelerator);
  if (!registered) {
    return registered;
  }
  log::info(kLog, "Quick pane shortcut updated successfully");
  return {};
}

}  // namespace quorla::commands
