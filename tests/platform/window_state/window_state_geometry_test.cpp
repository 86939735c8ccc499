/*
 * Exercises the window-state rules as plain functions on rectangles and flags, so no display is
 * needed. Capturing merges a live window into its previous record, restoring turns a record into a
 * plan that fits the present monitors, and merging combines the open windows with what the file
 * held. In each the flags or the denied labels decide which parts may change.
 */
#include "platform/extensions/window_state/window_state_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace quorla::ext::window_state {
namespace {

const std::vector<Rect> kOneMonitor = {{0, 0, 1600, 1000}};
// The second monitor starts at x = 1920, exactly where the first ends, and reaches to 3200.
const std::vector<Rect> kTwoMonitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

TEST(WindowStateGeometry, CaptureKeepsTheNormalGeometryOfAMaximisedWindow) {
  // Differs from the live 1200x800 at 40,30 in every number, so each expected value shows whether
  // it was taken from the window or kept from before.
  const WindowGeometry previous{1000, 700, 300, 150, false, true, false, false};
  struct Case {
    const char* name;
    LiveWindow live;
    std::uint32_t flags;
    WindowGeometry expected;
  };
  // The two types order their flags differently: full screen is second in the live window but last
  // in the recorded geometry. A zero size also discards the live place, so 5,5 is not recorded and
  // 300,150 stays. The place -200,1100 is stored as it is, because monitors are considered only
  // when restoring.
  const Case cases[] = {
      {"normal window, all flags",
       {Rect{40, 30, 1200, 800}, false, false, true, false},
       kStateAll,
       {1200, 800, 40, 30, false, true, false, false}},
      {"maximised: size and place of before the maximising",
       {Rect{40, 30, 1200, 800}, true, false, true, false},
       kStateAll,
       {1200, 800, 40, 30, true, true, false, false}},
      {"full screen, never seen normal: previous size and place",
       {std::nullopt, false, true, true, false},
       kStateAll,
       {1000, 700, 300, 150, false, true, false, true}},
      {"a zero size is never recorded",
       {Rect{5, 5, 0, 0}, false, false, true, false},
       kStateAll,
       {1000, 700, 300, 150, false, true, false, false}},
      {"size only: place and flags stay as before",
       {Rect{40, 30, 1200, 800}, true, true, false, true},
       kStateSize,
       {1200, 800, 300, 150, false, true, false, false}},
      {"position and decorations only",
       {Rect{-200, 1100, 1200, 800}, false, false, true, true},
       kStatePosition | kStateDecorations,
       {1000, 700, -200, 1100, false, true, true, false}},
      {"no flags: nothing changes",
       {Rect{40, 30, 1200, 800}, true, true, false, true},
       0,
       previous},
  };
  for (const auto& c : cases)
    EXPECT_EQ(capture_window_state(c.live, previous, c.flags), c.expected) << c.name;
}

TEST(WindowStateGeometry, RestorePlacesTheWindowOnlyWhereAMonitorIs) {
  struct Case {
    const char* name;
    WindowGeometry saved;
    std::uint32_t flags;
    std::vector<Rect> monitors;
    RestorePlan expected;
  };
  // A place is kept only if the window shares some area with a monitor. At x = -1100 a 1200 wide
  // window ends at 100 and is partly visible; at x = 1600 it merely touches the monitor's right
  // edge and is dropped. The size is still restored in that case.
  const Case cases[] = {
      {"on screen",
       {1200, 800, 100, 50, false, true, false, false},
       kStateAll,
       kOneMonitor,
       {std::pair{1200, 800}, std::pair{100, 50}, false, false, false}},
      {"partly off the left edge still overlaps",
       {1200, 800, -1100, 50, false, true, false, false},
       kStateAll,
       kOneMonitor,
       {std::pair{1200, 800}, std::pair{-1100, 50}, false, false, false}},
      {"touching the edge only is off screen",
       {1200, 800, 1600, 0, false, true, true, false},
       kStateAll,
       kOneMonitor,
       {std::pair{1200, 800}, std::nullopt, false, false, true}},
      {"on a second monitor that is there",
       {1000, 700, 2000, 100, false, true, false, false},
       kStateAll,
       kTwoMonitors,
       {std::pair{1000, 700}, std::pair{2000, 100}, false, false, false}},
      {"on a second monitor that is gone",
       {1000, 700, 2000, 100, false, true, false, false},
       kStateAll,
       kOneMonitor,
       {std::pair{1000, 700}, std::nullopt, false, false, false}},
      {"coordinates that would overflow an int sum",
       {INT_MAX, INT_MAX, INT_MAX, INT_MAX, false, true, false, false},
       kStateAll,
       kOneMonitor,
       {std::pair{INT_MAX, INT_MAX}, std::nullopt, false, false, false}},
      {"no size saved: neither size nor place",
       {0, 0, 100, 100, true, true, false, true},
       kStateAll,
       kOneMonitor,
       {std::nullopt, std::nullopt, true, true, false}},
      {"maximised and full screen follow their flags",
       {1000, 700, 10, 10, true, true, false, true},
       kStateMaximized,
       kOneMonitor,
       {std::nullopt, std::nullopt, true, false, std::nullopt}},
      {"no monitors known: the place is not restored",
       {1000, 700, 10, 10, false, true, false, false},
       kStateSize | kStatePosition,
       {},
       {std::pair{1000, 700}, std::nullopt, false, false, std::nullopt}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(plan_window_restore(c.saved, c.flags, c.monitors), c.expected) << c.name;
}

// The list is applied twice, to the open windows and to the old file, so a label denied later
// disappears from the file at the next merge.
TEST(WindowStateGeometry, DeniedWindowsAreNeverTrackedNorKeptInTheFile) {
  const std::vector<std::string> denied = {"quick-pane"};
  EXPECT_TRUE(is_window_tracked("main", denied));
  EXPECT_FALSE(is_window_tracked("quick-pane", denied));
  EXPECT_TRUE(is_window_tracked("quick-pane-2", denied)) << "labels match exactly";
  EXPECT_TRUE(is_window_tracked("Quick-Pane", denied));
  EXPECT_TRUE(is_window_tracked("quick-pane", {}));

  const WindowGeometry old_main{900, 600, 1, 2, false, true, false, false};
  const WindowGeometry new_main{1200, 800, 3, 4, true, true, false, false};
  const WindowGeometry pane{600, 400, 0, 0, false, false, false, false};
  const WindowGeometry other{500, 500, 5, 5, false, true, true, false};
  // An old file that still holds the pane, and a window that is not open now.
  WindowStates file = {{"main", old_main}, {"quick-pane", pane}, {"settings", other}};
  // The open main window replaces its old entry and the pane is dropped from both sides. The
  // settings entry survives because a window that is merely closed must keep its saved state.
  auto merged = merge_window_states(file, {{"main", new_main}, {"quick-pane", pane}}, denied);
  EXPECT_EQ(merged, (WindowStates{{"main", new_main}, {"settings", other}}));
}

}  // namespace
}  // namespace quorla::ext::window_state
