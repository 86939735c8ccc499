// The arithmetic of saving and restoring a window's state, free of GTK so that it can be tested
// alone: which windows are tracked, what a save records from a live window, and what a restore
// applies to a window that is about to be shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/extensions/window_state/window_state_file.h"

namespace quorla::ext::window_state {

// A window is tracked (restored and saved) unless its label is on the deny list.
bool is_window_tracked(std::string_view label, const std::vector<std::string>& denied);

// A rectangle in logical pixels (a monitor's geometry, or a window's).
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What a save can read from a live window. `normal` is its last size and position while it was
// neither maximised, full screen nor minimised: a maximised window must come back at the size it
// had before, not at the size of the screen.
struct LiveWindow {
  std::optional<Rect> normal;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorated = true;
};

// The state to save: the parts named by `flags` from `live`, the rest from `previous` (the saved
// state of the window, or defaults). A window never seen in its normal state keeps the previous
// size and position.
WindowGeometry capture_window_state(const LiveWindow& live, const WindowGeometry& previous,
                                    std::uint32_t flags);

// What to apply to a window before it is first shown. Unset parts stay as configured.
struct RestorePlan {
  std::optional<std::pair<int, int>> size;      // width, height
  std::optional<std::pair<int, int>> position;  // x, y
  bool maximize = false;
  bool fullscreen = false;
  std::optional<bool> decorated;
  bool operator==(const RestorePlan&) const = default;
};

// The saved size is used when it is positive; the saved position only when the window would
// overlap one of `monitors`, so that a window saved on a monitor that is gone is not lost off
// screen. Visibility is saved but never restored as hidden: a hidden main window could not be
// brought back.
RestorePlan plan_window_restore(const WindowGeometry& saved, std::uint32_t flags,
                                const std::vector<Rect>& monitors);

// The saved file after a save: `states` (read back from the file) with the captured windows
// replaced and every denied label removed.
WindowStates merge_window_states(
    WindowStates states, const std::vector<std::pair<std::string, WindowGeometry>>& captured,
    const std::vector<std::string>& denied);

}  // namespace quorla::ext::window_state
