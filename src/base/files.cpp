#include "src/base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorla::base {
namespace {

namespace fs = std::filesystem;

// Closes a descriptor once, on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the close's errno, 0 on success.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool names_directory(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int sync_to_disk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// The temporary file takes over what the user set on the file it replaces: its permission bits
// (a private note stays private) and its owner and group where this process may give them.
int take_over_attributes(int fd, const std::optional<struct stat>& target, NewFileMode mode) {
  if (!target) {
    // A temporary file left by an earlier failed write keeps its mode through O_TRUNC.
    if (mode == NewFileMode::private_file && ::fchmod(fd, 0600) != 0) {
      return errno;
    }
    return 0;
  }
  struct stat own {};
  if (::fstat(fd, &own) == 0 && (own.st_uid != target->st_uid || own.st_gid != target->st_gid)) {
    if (::fchown(fd, target->st_uid, target->st_gid) != 0) {
      // Only root gives files away; a member of the group may still set that.
      (void)::fchown(fd, static_cast<uid_t>(-1), target->st_gid);
    }
  }
  // After the owner: a change of owner clears the set-user-ID and set-group-ID bits.
  if (::fchmod(fd, target->st_mode & 07777) != 0) {
    return errno;
  }
  return 0;
}

// 0, or the errno of a flush that failed. A directory that cannot be opened here, or a file
// system that cannot flush directories, is no failure of the write.
int sync_directory(const fs::path& directory) {
  FileDescriptor fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) {
    return 0;
  }
  int error = sync_to_disk(fd.get());
  if (error == EINVAL || error == ENOTSUP || error == EROFS || error == EBADF) {
    return 0;
  }
  return error;
}

}  // namespace

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, const fs::path& temporary,
                                                 std::string_view content, NewFileMode mode) {
  std::optional<struct stat> existing;
  if (struct stat info {}; ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    existing = info;
  }
  const mode_t create_mode = mode == NewFileMode::private_file ? 0600 : 0666;
  FileDescriptor file(
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, create_mode));
  if (file.get() < 0) {
    return std::unexpected(ReplaceFailure{ReplaceFailure::Stage::write, errno, {}});
  }
  auto fail = [&](ReplaceFailure::Stage stage, int error) {
    if (file.get() >= 0) {
      file.close();
    }
    ReplaceFailure failure{stage, error, {}};
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
      failure.cleanup_error = errno;
    }
    return std::unexpected(failure);
  };
  if (int error = take_over_attributes(file.get(), existing, mode)) {
    return fail(ReplaceFailure::Stage::write, error);
  }
  if (int error = write_all(file.get(), content)) {
    return fail(ReplaceFailure::Stage::write, error);
  }
  if (int error = sync_to_disk(file.get())) {
    return fail(ReplaceFailure::Stage::sync, error);
  }
  if (int error = file.close()) {
    return fail(ReplaceFailure::Stage::write, error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(ReplaceFailure::Stage::rename, errno);
  }
  fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (int error = sync_directory(directory)) {
    return std::unexpected(ReplaceFailure{ReplaceFailure::Stage::sync_directory, error, {}});
  }
  return {};
}

std::expected<void, int> create_private_directories(const fs::path& dir) {
  if (names_directory(dir)) {
    return {};
  }
  auto parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    if (auto made = create_private_directories(parent); !made) {
      return made;
    }
  }
  if (::mkdir(dir.c_str(), 0700) == 0) {
    return {};
  }
  int error = errno;
  if (error == EEXIST && names_directory(dir)) {
    return {};
  }
  return std::unexpected(error);
}

}  // namespace quorla::base
