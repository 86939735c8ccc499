/*
 * Moves files to the desktop Trash through GIO, behind one Trash object created on first use and
 * shared by its callers.
 */
#include "src/vault/trash.h"

#include <gio/gio.h>

namespace quorla::vault {
namespace {

class GioTrash final : public Trash {
 public:
  std::expected<void, std::string> move_to_trash(const std::string& path) override {
    // Both g_autoptr values are released on either return.
    g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
    g_autoptr(GError) error = nullptr;
    if (!g_file_trash(file, nullptr, &error)) {
      return std::unexpected(std::string(error ? error->message : "unknown error"));
    }
    return {};
  }
};

}  // namespace

std::shared_ptr<Trash> system_trash() {
  static const std::shared_ptr<Trash> trash = std::make_shared<GioTrash>();
  return trash;
}

}  // namespace quorla::vault
