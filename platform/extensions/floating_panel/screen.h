// The pointer and the monitors of a GDK display in physical pixels (X11 coordinates, before
// GDK's scale factor divides them), and moving a window there. Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/extensions/floating_panel/monitor_geometry.h"

namespace quorla::ext::floating_panel {

std::expected<std::pair<double, double>, std::string> pointer_position(GdkDisplay* display);
std::vector<MonitorGeometry> monitors(GdkDisplay* display);
std::optional<MonitorGeometry> primary_monitor(GdkDisplay* display);
std::expected<void, std::string> move_window(GtkWindow* window, std::int32_t x, std::int32_t y);

}  // namespace quorla::ext::floating_panel
