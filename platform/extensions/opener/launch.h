// Opening URLs and files with the user's default applications (GIO) and showing files in the
// file manager (org.freedesktop.FileManager1 over D-Bus). No shell is involved: the value goes
// to the handler as one argument. Main thread; `done` is called once, on the main thread.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace quorla::ext::opener {

using Done = std::function<void(std::expected<void, std::string>)>;

void open_uri(const std::string& uri, Done done);

// `path` must be absolute; it is handed over as a file URI.
void open_path(const std::string& path, Done done);

// Asks the file manager to show the items; without one on the session bus, opens the folders
// that hold them.
void reveal_items(const std::vector<std::string>& paths, Done done);

}  // namespace quorla::ext::opener
