// The self-update extension: plugin:updater|check answers the offered release (or null) and
// plugin:updater|download_and_install downloads, verifies and installs it, reporting progress
// on the page's channel as {"event": "Started", "data": {"contentLength"}}, {"event":
// "Progress", "data": {"chunkLength"}} and {"event": "Finished"}. Network work runs on worker
// threads.
#pragma once

#include <filesystem>
#include <optional>

#include <gio/gio.h>

#include "platform/shell/app.h"

namespace quorla::ext::updater {

// What tests put in place of the application's own: the settings (the hosting configuration's
// when absent), the certificates to trust (the system's when null) and the file an install
// replaces (the running executable when absent). The checks themselves stay as they are.
struct UpdaterExtensionOptions {
  std::optional<nlohmann::json> settings;
  GTlsDatabase* tls_database = nullptr;
  std::optional<std::filesystem::path> executable;
};

shell::Extension updater_extension(UpdaterExtensionOptions options = {});

}  // namespace quorla::ext::updater
