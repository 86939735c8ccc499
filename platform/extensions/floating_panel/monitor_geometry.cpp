#include "platform/extensions/floating_panel/monitor_geometry.h"

namespace quorla::ext::floating_panel {

std::optional<std::size_t> monitor_containing(std::span<const MonitorGeometry> monitors, double x,
                                              double y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const MonitorGeometry& m = monitors[i];
    // Doubles hold every int32 and uint32 exactly, so the edges are compared without overflow.
    double left = m.x;
    double top = m.y;
    double right = left + static_cast<double>(m.width);
    double bottom = top + static_cast<double>(m.height);
    if (x >= left && x < right && y >= top && y < bottom) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace quorla::ext::floating_panel
