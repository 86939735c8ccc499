#include "platform/extensions/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quorla::ext::updater {
namespace {

std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

bool looks_like_executable(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kElf[] = {0x7f, 'E', 'L', 'F'};
  return bytes.size() >= sizeof kElf && std::memcmp(bytes.data(), kElf, sizeof kElf) == 0;
}

std::expected<void, std::string> replace_executable(const std::filesystem::path& target,
                                                    std::span<const std::uint8_t> bytes) {
  std::filesystem::path directory = target.parent_path();
  std::string temp = (directory / ("." + target.filename().string() + ".update-XXXXXX")).string();
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(errno_text("Could not create the update file"));
  }
  auto fail = [&](const char* what) {
    std::string message = errno_text(what);
    close(fd);
    unlink(temp.c_str());
    return std::unexpected(message);
  };
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail("Could not write the update file");
    }
    written += static_cast<std::size_t>(n);
  }
  if (fchmod(fd, 0755) != 0) {
    return fail("Could not make the update executable");
  }
  if (fsync(fd) != 0) {
    return fail("Could not flush the update file");
  }
  if (close(fd) != 0) {
    unlink(temp.c_str());
    return std::unexpected(errno_text("Could not close the update file"));
  }
  if (rename(temp.c_str(), target.c_str()) != 0) {
    std::string message = errno_text("Could not replace the executable");
    unlink(temp.c_str());
    return std::unexpected(message);
  }
  // The rename itself must survive a crash too.
  int dir = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

}  // namespace quorla::ext::updater
