// The self-update extension: plugin:updater|check answers the offered release (or null) and
// plugin:updater|download_and_install downloads, verifies and installs it, reporting progress
// on the page's channel as {"event": "Started", "data": {"contentLength"}}, {"event":
// "Progress", "data": {"chunkLength"}} and {"event": "Finished"}. Network work runs on worker
// threads.
#pragma once

#include <filesystem>
#include <optional>

#include "platform/shell/app.h"

namespace quorla::ext::updater {

// `executable`: the file an install replaces; the running executable when not given.
shell::Extension updater_extension(std::optional<std::filesystem::path> executable = {});

}  // namespace quorla::ext::updater
