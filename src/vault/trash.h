// Moving a file to the user's Trash. The vault asks through this interface so that it builds and
// tests without a desktop session; the system implementation is the freedesktop Trash of GIO.
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace quorla::vault {

class Trash {
 public:
  virtual ~Trash() = default;
  // Moves the file at `path` into the Trash. The error text names the file and the reason.
  virtual std::expected<void, std::string> move_to_trash(const std::string& path) = 0;
};

// The user's Trash through g_file_trash (the freedesktop Trash of the file's volume). There is no
// fallback: a file that cannot be trashed stays where it is.
std::shared_ptr<Trash> system_trash();

}  // namespace quorla::vault
