// The hosting configuration the shell builds the application from: identity, window list,
// content security policy, extension settings, embedded assets and the permission set.
// Plain data: the configuration module fills it in, the shell only reads it.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/acl.h"
#include "platform/shell/assets.h"

namespace quorla::shell {

struct PackageInfo {
  std::string product_name;
  std::string version;  // semantic version text, "0.1.2"
  std::string description;
  std::string package_name;
  std::vector<std::string> authors;
};

// One window of the window list, or one created at run time. Sizes are logical pixels.
struct WindowOptions {
  std::string label;  // letters, digits, '-', '_', '/' and ':' only
  std::string page;   // path in the asset table, "index.html"
  std::string title;
  int width = 800;
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool center = false;
  bool visible = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

// A 32 x 32 RGBA image, rows from the top.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Context {
  PackageInfo package;
  std::string identifier;  // reverse-DNS; names the per-user data and config directories
  std::vector<WindowOptions> windows;  // created when the event loop is ready, before set-up
  std::string csp;                     // the policy text; hashes are added when a page is served
  std::map<std::string, nlohmann::json> extension_settings;  // extension name -> its settings
  const AssetTable* assets = nullptr;                        // static table, never owned
  std::optional<Icon> default_window_icon;
  PermissionSet permissions;
};

}  // namespace quorla::shell
