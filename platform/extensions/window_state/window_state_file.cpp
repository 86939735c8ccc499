/*
 * Reads and writes the window-state file, a JSON object with one entry per window label. Reading
 * is lenient about single entries and strict about the file as a whole, so one odd value does not
 * cost the other windows their state. Writing goes through a temporary file that then replaces the
 * old one.
 */
#include "platform/extensions/window_state/window_state_file.h"

#include <nlohmann/json.hpp>

#include "base/errno_text.h"
#include "base/files.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace quorla::ext::window_state {

std::expected<WindowStates, std::string> read_window_states(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::error_code ec;
    // A file that does not exist is the normal first run and gives an empty map; one that exists
    // but cannot be opened is an error.
    if (!std::filesystem::exists(file, ec))
      return WindowStates{};
    return std::unexpected("cannot read " + file.string());
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error comes back as a discarded value, tested on the next
  // line.
  auto json = nlohmann::json::parse(text.str(), nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return std::unexpected(file.string() + " is not a window-state object");
  WindowStates states;
  for (const auto& [label, value] : json.items()) {
    if (!value.is_object())
      continue;
    // Starts from the defaults, and each reader below changes its field only when the key is
    // present with the right type. A width of "800" or 800.5 therefore keeps the default width.
    WindowGeometry g;
    auto num = [&](const char* key, int& out) {
      if (auto it = value.find(key); it != value.end() && it->is_number_integer())
        out = it->get<int>();
    };
    auto flag = [&](const char* key, bool& out) {
      if (auto it = value.find(key); it != value.end() && it->is_boolean())
        out = it->get<bool>();
    };
    num("width", g.width);
    num("height", g.height);
    num("x", g.x);
    num("y", g.y);
    flag("maximized", g.maximized);
    flag("visible", g.visible);
    flag("decorated", g.decorated);
    flag("fullscreen", g.fullscreen);
    states[label] = g;
  }
  return states;
}

std::expected<void, std::string> write_window_states(const std::filesystem::path& file,
                                                     const WindowStates& states) {
  // The ordered form keeps the fields in the order written here instead of sorting them by name.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [label, g] : states) {
    json[label] = {{"width", g.width},
                   {"height", g.height},
                   {"x", g.x},
                   {"y", g.y},
                   {"maximized", g.maximized},
                   {"visible", g.visible},
                   {"decorated", g.decorated},
                   {"fullscreen", g.fullscreen}};
  }
  // Private like the rest of the app's files, whatever the umask.
  if (auto made = base::create_private_directories(file.parent_path()); !made)
    return std::unexpected("cannot create " + file.parent_path().string() + ": " +
                           base::errno_text(made.error()));
  // The temporary file sits beside the target, as in ".window-state.json.tmp", so the rename stays
  // within one directory.
  auto temp = file;
  temp += ".tmp";
  // The replace handler puts a substitute character for invalid UTF-8 in a label, where the
  // default handler would throw.
  std::string text = json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  auto replaced = base::replace_file(file, temp, text, base::NewFileMode::private_file);
  if (!replaced) {
    std::string why = base::errno_text(replaced.error().error);
    // The stage decides which path the message names: the temporary file while it is being
    // written, the target from the rename on.
    switch (replaced.error().stage) {
      case base::ReplaceFailure::Stage::write:
      case base::ReplaceFailure::Stage::sync:
        return std::unexpected("cannot write " + temp.string() + ": " + why);
      case base::ReplaceFailure::Stage::rename:
      case base::ReplaceFailure::Stage::target_changed:
      case base::ReplaceFailure::Stage::sync_directory:
        return std::unexpected("cannot replace " + file.string() + ": " + why);
    }
  }
  return {};
}

}  // namespace quorla::ext::window_state
