/*
 * Decides what a save records from a live window, what a restore applies, and which entries remain
 * in the saved map. Each function works on its arguments alone, so nothing carries over between a
 * save and a restore but the geometry itself.
 */
#include "platform/extensions/window_state/window_state_geometry.h"

#include <algorithm>

namespace quorla::ext::window_state {

bool is_window_tracked(std::string_view label, const std::vector<std::string>& denied) {
  return std::find(denied.begin(), denied.end(), label) == denied.end();
}

WindowGeometry capture_window_state(const LiveWindow& live, const WindowGeometry& previous,
                                    std::uint32_t flags) {
  WindowGeometry g = previous;
  // Size and position come from the same normal rectangle, so a zero or negative side leaves both
  // at their previous values.
  const bool normal_known = live.normal && live.normal->width > 0 && live.normal->height > 0;
  if ((flags & kStateSize) && normal_known) {
    g.width = live.normal->width;
    g.height = live.normal->height;
  }
  if ((flags & kStatePosition) && normal_known) {
    g.x = live.normal->x;
    g.y = live.normal->y;
  }
  if (flags & kStateMaximized)
    g.maximized = live.maximized;
  if (flags & kStateVisible)
    g.visible = live.visible;
  if (flags & kStateDecorations)
    g.decorated = live.decorated;
  if (flags & kStateFullscreen)
    g.fullscreen = live.fullscreen;
  return g;
}

namespace {
bool overlaps(const Rect& a, const Rect& b) {
  // 64-bit sums: saved coordinates come from a file and may be anything.
  auto right = [](const Rect& r) { return static_cast<long long>(r.x) + r.width; };
  auto bottom = [](const Rect& r) { return static_cast<long long>(r.y) + r.height; };
  // Strict comparisons, so edges that only touch do not overlap: beside a monitor at x 0 and 1920
  // wide, a window at x 1919 can still overlap it and one at x 1920 cannot.
  return a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
}
}  // namespace

RestorePlan plan_window_restore(const WindowGeometry& saved, std::uint32_t flags,
                                const std::vector<Rect>& monitors) {
  RestorePlan plan;
  const bool sized = saved.width > 0 && saved.height > 0;
  if ((flags & kStateSize) && sized)
    plan.size = std::pair{saved.width, saved.height};
  // A positive saved size is needed even when kStateSize is off, because the overlap test uses it.
  // With no monitors the position stays unset.
  if ((flags & kStatePosition) && sized) {
    const Rect window{saved.x, saved.y, saved.width, saved.height};
    if (std::any_of(monitors.begin(), monitors.end(),
                    [&](const Rect& monitor) { return overlaps(window, monitor); }))
      plan.position = std::pair{saved.x, saved.y};
  }
  plan.maximize = (flags & kStateMaximized) && saved.maximized;
  plan.fullscreen = (flags & kStateFullscreen) && saved.fullscreen;
  if (flags & kStateDecorations)
    plan.decorated = saved.decorated;
  return plan;
}

WindowStates merge_window_states(
    WindowStates states, const std::vector<std::pair<std::string, WindowGeometry>>& captured,
    const std::vector<std::string>& denied) {
  for (const auto& [label, geometry] : captured)
    states[label] = geometry;
  // Runs after the merge, so it removes denied labels from both the old entries and the new
  // captures.
  std::erase_if(states, [&](const auto& entry) { return !is_window_tracked(entry.first, denied); });
  return states;
}

}  // namespace quorla::ext::window_state
