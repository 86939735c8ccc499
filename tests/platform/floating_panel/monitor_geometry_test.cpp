/*
 * Checks the lookup of the monitor that contains a point, which answers with an index into the
 * list, or with nothing when the point is on no monitor or is not a number.
 */
#include "platform/extensions/floating_panel/monitor_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quorla::ext::floating_panel {
namespace {

// Left and top edges belong to a monitor, right and bottom edges do not: x = 2880 is already the
// secondary, and 2880 + 1920 = 4800 is outside it.
TEST(MonitorContaining, FindsTheMonitorUnderThePoint) {
  // A 2x primary, a secondary to its right and one to its left, above the baseline.
  const std::vector<MonitorGeometry> monitors{
      {0, 0, 2880, 1800, 2.0},
      {2880, 0, 1920, 1080, 1.0},
      {-800, -300, 800, 600, 1.0},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x, y;
    std::optional<std::size_t> expected;
  } cases[] = {
      {0.0, 0.0, 0},       {2879.5, 1799.5, 0}, {2880.0, 0.0, 1},
      {4799.9, 1079.9, 1}, {4800.0, 500.0, {}}, {3000.0, 1080.0, {}},  // below the secondary
      {-1.0, 0.0, 2},      {-800.0, -300.0, 2}, {-1.0, 300.0, {}},
      {-5000.0, 10.0, {}}, {nan, 10.0, {}},     {10.0, nan, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monitor_containing(monitors, c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

// The right edge is 2147483637 + 4294967295 = 6442450932, which 32 bits cannot hold. The point at
// 3147483647 lies before it and must be found.
TEST(MonitorContaining, EdgesNearTheIntegerLimitsDoNotOverflow) {
  const std::vector<MonitorGeometry> monitors{
      {std::numeric_limits<std::int32_t>::max() - 10, 0, std::numeric_limits<std::uint32_t>::max(),
       100, 1.0},
  };
  EXPECT_EQ(monitor_containing(monitors, 2147483647.0 + 1e9, 50.0), 0u);
  EXPECT_EQ(monitor_containing(monitors, 0.0, 50.0), std::nullopt);
  EXPECT_EQ(monitor_containing({}, 0.0, 0.0), std::nullopt);
}

}  // namespace
}  // namespace quorla::ext::floating_panel
