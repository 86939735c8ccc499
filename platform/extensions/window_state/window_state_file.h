// The saved state of windows by label (".window-state.json"): size, position, maximised,
// visible, decorations and full screen. Written whole through a temporary file and a rename.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>

namespace quorla::ext::window_state {

inline constexpr const char* kWindowStateFileName = ".window-state.json";

// Which parts of the state are saved and restored.
enum StateFlags : std::uint32_t {
  kStateSize = 1 << 0,
  kStatePosition = 1 << 1,
  kStateMaximized = 1 << 2,
  kStateVisible = 1 << 3,
  kStateDecorations = 1 << 4,
  kStateFullscreen = 1 << 5,
  kStateAll = 0x3f,
};

struct WindowGeometry {
  int width = 0;  // logical pixels
  int height = 0;
  int x = 0;
  int y = 0;
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;
  bool operator==(const WindowGeometry&) const = default;
};

using WindowStates = std::map<std::string, WindowGeometry>;

// A missing file is an empty map; a file that is not the expected JSON is an error, and the
// caller starts with the windows' configured geometry.
std::expected<WindowStates, std::string> read_window_states(const std::filesystem::path& file);
std::expected<void, std::string> write_window_states(const std::filesystem::path& file,
                                                     const WindowStates& states);

}  // namespace quorla::ext::window_state
