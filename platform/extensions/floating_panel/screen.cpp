/*
 * Translates between GDK's application pixels and the physical pixels used by the monitor
 * geometry. Positions and sizes read from GDK are multiplied by a scale factor, and window moves
 * are divided by one. A missing pointer, screen, primary monitor or window is reported through the
 * return value.
 */
#include "platform/extensions/floating_panel/screen.h"

#include <gdk/gdkx.h>

namespace quorla::ext::floating_panel {
namespace {

MonitorGeometry physical(GdkMonitor* monitor) {
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  int scale = gdk_monitor_get_scale_factor(monitor);
  // At scale 2, a monitor at x 1920 with width 1280 becomes x 3840 with width 2560.
  return {area.x * scale, area.y * scale, static_cast<std::uint32_t>(area.width * scale),
          static_cast<std::uint32_t>(area.height * scale), static_cast<double>(scale)};
}

}  // namespace

std::expected<std::pair<double, double>, std::string> pointer_position(GdkDisplay* display) {
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) {
    return std::unexpected("the display has no pointer");
  }
  GdkScreen* screen = nullptr;
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(pointer, &screen, &x, &y);
  // `screen` starts as null, so it shows whether GDK filled in a position.
  if (screen == nullptr) {
    return std::unexpected("the pointer is on no screen of this display");
  }
  // The factor comes from the root window, not from the monitor under the pointer: at scale 2, x
  // 100.5 becomes 201.
  double scale = gdk_window_get_scale_factor(gdk_screen_get_root_window(screen));
  return std::pair{x * scale, y * scale};
}

std::vector<MonitorGeometry> monitors(GdkDisplay* display) {
  std::vector<MonitorGeometry> list;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) {
      list.push_back(physical(monitor));
    }
  }
  return list;
}

std::optional<MonitorGeometry> primary_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // GDK gives null when no primary monitor is configured.
  if (monitor == nullptr) {
    return std::nullopt;
  }
  return physical(monitor);
}

std::expected<void, std::string> move_window(GtkWindow* window, std::int32_t x, std::int32_t y) {
  if (window == nullptr) {
    return std::unexpected("the window is gone");
  }
  // The integer division below drops the remainder: at scale 2, x 101 moves the window to
  // application pixel 50, which is physical 100.
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  if (scale < 1) {
    scale = 1;
  }
  // gtk_window_move takes application pixels.
  gtk_window_move(window, x / scale, y / scale);
  return {};
}

}  // namespace quorla::ext::floating_panel
