// Monitors in physical pixels and the monitor under a point. Pure arithmetic: the GDK side
// (screen.h) fills the list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quorla::ext::floating_panel {

struct MonitorGeometry {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double scale = 1.0;
  bool operator==(const MonitorGeometry&) const = default;
};

// The first monitor whose rectangle holds the point (left and top edges inside, right and
// bottom edges outside), or nothing. A point that is not a number is on no monitor.
std::optional<std::size_t> monitor_containing(std::span<const MonitorGeometry> monitors, double x,
                                              double y);

}  // namespace quorla::ext::floating_panel
