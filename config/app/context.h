// The hosting configuration compiled into the executable: identity and main window, content
// security policy, extension settings, the embedded pages and the permission set.
#pragma once

#include "platform/shell/context.h"

namespace quorla::config {

// Reads nothing at run time and touches no state.
shell::Context build_app_context();

// The front end's files (ui/dist), packed at build time.
const shell::AssetTable& ui_assets();

shell::PermissionSet permission_set();

// The application icon at 32 x 32 pixels, for windows without an icon of their own.
shell::Icon default_window_icon();

inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'unsafe-inline'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https:; font-src 'self' data:; connect-src 'self' quorla-app: ipc:";

}  // namespace quorla::config
