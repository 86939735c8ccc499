#include "base/files.h"

#include "base/fd.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorla::base {
namespace {

namespace fs = std::filesystem;

using FileDescriptor = UniqueFd;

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
int take_over_attributes(int fd, const std::optional<struct stat>& target,
                         const ReplaceOptions& options) {
  const NewFileMode mode = options.new_file;
  if (options.mode) {
    return ::fchmod(fd, *options.mode) == 0 ? 0 : errno;
  }
  if (!target) {
    // A umask may have left the owner without read or write.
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

int publish(const fs::path& temporary, const fs::path& target) {
  return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Gives the temporary file the target's name unless something holds that name already, in one
// step: EEXIST then. File systems that cannot rename without replacing still make hard links,
// which fail the same way; only where neither is possible does a checked rename stand in.
int publish_exclusive(const fs::path& temporary, const fs::path& target) {
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return errno;
  }
  if (::link(temporary.c_str(), target.c_str()) == 0) {
    // Published: a second name left behind is a leftover temporary file like any other.
    (void)::unlink(temporary.c_str());
    return 0;
  }
  if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS) {
    return errno;
  }
  if (struct stat info{}; ::lstat(target.c_str(), &info) == 0) {
    return EEXIST;
  }
  return publish(temporary, target);
}

// True when the file at `path` is a regular file holding exactly `bytes`. Links are followed, as
// they were when the bytes were read.
bool holds_bytes(const fs::path& path, std::string_view bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) != bytes.size()) {
    return false;
  }
  // One byte more than expected tells a file that grew while it was read.
  std::string content(bytes.size() + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return false;
    }
    if (got == 0) {
      break;
    }
    filled += static_cast<std::size_t>(got);
  }
  return std::string_view(content.data(), filled) == bytes;
}

bool is_file(const fs::path& path, const struct stat& file) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && info.st_dev == file.st_dev &&
         info.st_ino == file.st_ino;
}

int exchange(const fs::path& first, const fs::path& second) {
  return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0
             ? 0
             : errno;
}

struct PublishedOver {
  enum Outcome {
    published,  // ours holds the target's name
    changed,    // the target is as another program left it; ours is gone
    failed,     // nothing happened: the temporary name still holds ours
    stranded,   // ours holds the target's name and theirs the temporary one
  };
  Outcome outcome;
  int error = 0;
};

// Publishes the temporary file (`ours`) over the target only if the target still holds
// `made_from`. The two names are exchanged, which no other program's rename or write can come
// between; then the file that left the target's name is compared, and an outside version goes
// back, untouched. Where the file system cannot exchange names, the target is compared right
// before a plain rename: a change in that moment is still replaced.
PublishedOver publish_over(const fs::path& temporary, const fs::path& target,
                           std::string_view made_from, const struct stat& ours) {
  if (int error = exchange(temporary, target)) {
    struct stat info {};
    if (error == ENOENT && ::lstat(target.c_str(), &info) != 0 && errno == ENOENT) {
      // Removed meanwhile: it stays removed.
      (void)::unlink(temporary.c_str());
      return {PublishedOver::changed};
    }
    if (error != EINVAL && error != ENOSYS && error != ENOTSUP) {
      return {PublishedOver::failed, error};
    }
    if (!holds_bytes(target, made_from)) {
      (void)::unlink(temporary.c_str());
      return {PublishedOver::changed};
    }
    if (int renamed = publish(temporary, target)) {
      return {PublishedOver::failed, renamed};
    }
    return {PublishedOver::published};
  }
  if (holds_bytes(temporary, made_from)) {
    // The old version; one the unlink leaves goes with the sweep of leftover temporary files.
    (void)::unlink(temporary.c_str());
    return {PublishedOver::published};
  }
  if (int error = exchange(temporary, target)) {
    // Theirs goes back over ours all the same.
    if (publish(temporary, target) != 0) {
      return {PublishedOver::stranded, error};
    }
    return {PublishedOver::changed};
  }
  if (is_file(temporary, ours)) {
    (void)::unlink(temporary.c_str());
  } else {
    // The target was replaced again between the two exchanges: the newest version goes back in
    // place over the one it replaced, as it would have without us.
    (void)publish(temporary, target);
  }
  return {PublishedOver::changed};
}

}  // namespace

namespace {

using Stage = ReplaceFailure::Stage;
using Step = ReplaceFailure::Step;

// Every step after the temporary file is open: fill it, flush it, rename it over the target.
std::expected<void, ReplaceFailure> fill_and_rename(FileDescriptor& file, const fs::path& target,
                                                    const fs::path& temporary,
                                                    std::string_view content,
                                                    const std::optional<struct stat>& existing,
                                                    const ReplaceOptions& options) {
  auto fail = [&](Stage stage, Step step, int error) {
    if (file.get() >= 0) {
      file.close();
    }
    ReplaceFailure failure{stage, error, {}, step};
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
      failure.cleanup_error = errno;
    }
    return std::unexpected(failure);
  };
  if (int error = take_over_attributes(file.get(), existing, options)) {
    return fail(Stage::write, Step::attributes, error);
  }
  if (int error = write_all(file.get(), content)) {
    return fail(Stage::write, Step::write, error);
  }
  if (int error = sync_to_disk(file.get())) {
    return fail(Stage::sync, Step::sync, error);
  }
  // Which file is ours, to tell it from another program's under the same name later.
  struct stat ours {};
  if (options.made_from && ::fstat(file.get(), &ours) != 0) {
    return fail(Stage::write, Step::attributes, errno);
  }
  if (int error = file.close()) {
    return fail(Stage::write, Step::close, error);
  }
  if (options.before_publish) {
    options.before_publish();
  }
  fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (options.made_from && !options.exclusive) {
    const PublishedOver over = publish_over(temporary, target, *options.made_from, ours);
    switch (over.outcome) {
      case PublishedOver::published:
        break;
      case PublishedOver::changed:
        // The names as the other program left them, also after a crash.
        (void)sync_directory(directory);
        return std::unexpected(ReplaceFailure{Stage::target_changed, 0, {}, Step::rename});
      case PublishedOver::failed:
        return fail(Stage::rename, Step::rename, over.error);
      case PublishedOver::stranded:
        return std::unexpected(ReplaceFailure{Stage::rename, over.error, {}, Step::rename});
    }
  } else if (int error = options.exclusive ? publish_exclusive(temporary, target)
                                           : publish(temporary, target)) {
    return fail(Stage::rename, Step::rename, error);
  }
  if (int error = sync_directory(directory)) {
    return std::unexpected(ReplaceFailure{Stage::sync_directory, error, {}, Step::sync_directory});
  }
  return {};
}

std::optional<struct stat> regular_file_status(const fs::path& target) {
  if (struct stat info{}; ::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    return info;
  }
  return std::nullopt;
}

struct LinkedFile {
  fs::path path;
  struct stat status;
};

// The regular file that `target` names through symbolic links, with its status, when it is such
// a link; none for anything else (a dangling link included), which is replaced under its own
// name.
std::optional<LinkedFile> linked_file(const fs::path& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return std::nullopt;
  }
  std::error_code error;
  fs::path file = fs::canonical(target, error);
  if (error) {
    return std::nullopt;
  }
  std::optional<struct stat> status = regular_file_status(file);
  if (!status) {
    return std::nullopt;
  }
  return LinkedFile{std::move(file), *status};
}

}  // namespace

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, const fs::path& temporary,
                                                 std::string_view content,
                                                 const ReplaceOptions& options) {
  // A name that links to a file is written through: the file it names gets the content, and the
  // link stays as it was made (a note kept elsewhere, a preferences file in a folder of
  // dotfiles). The temporary file is made beside that file under a name nothing holds, since
  // the folder is not ours.
  if (!options.exclusive) {
    if (std::optional<LinkedFile> file = linked_file(target)) {
      std::string name =
          (file->path.parent_path() / ("." + file->path.filename().string() + ".XXXXXX")).native();
      FileDescriptor made(::mkostemp(name.data(), O_CLOEXEC));
      if (made.get() < 0) {
        return std::unexpected(ReplaceFailure{Stage::write, errno, {}, Step::open});
      }
      return fill_and_rename(made, file->path, name, content, file->status, options);
    }
  }
  std::optional<struct stat> existing = regular_file_status(target);
  // Owner-only until it has the target's attributes; only a new note is made as wide as the
  // umask lets it be from the start, as it ends up so anyway.
  const bool from_umask = !existing && !options.mode && options.new_file == NewFileMode::from_umask;
  const mode_t create_mode = from_umask ? 0666 : 0600;
  // Always a new inode: a descriptor another process holds on a leftover of the same name would
  // read the new content.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
  FileDescriptor file(::open(temporary.c_str(), flags, create_mode));
  if (file.get() < 0 && errno == EEXIST && ::unlink(temporary.c_str()) == 0) {
    file = FileDescriptor(::open(temporary.c_str(), flags, create_mode));
  }
  if (file.get() < 0) {
    return std::unexpected(ReplaceFailure{Stage::write, errno, {}, Step::open});
  }
  return fill_and_rename(file, target, temporary, content, existing, options);
}

std::expected<void, ReplaceFailure> replace_file(const fs::path& target, const fs::path& temporary,
                                                 std::string_view content, NewFileMode mode) {
  ReplaceOptions options;
  options.new_file = mode;
  return replace_file(target, temporary, content, options);
}

std::expected<fs::path, ReplaceFailure> replace_file_through_unique(
    const fs::path& target, const fs::path& temporary_template, std::string_view content,
    const ReplaceOptions& options) {
  std::optional<struct stat> existing = regular_file_status(target);
  std::string temporary = temporary_template.native();
  FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
  if (file.get() < 0) {
    return std::unexpected(ReplaceFailure{Stage::write, errno, {}, Step::open});
  }
  if (auto done = fill_and_rename(file, target, temporary, content, existing, options); !done) {
    return std::unexpected(done.error());
  }
  return fs::path(temporary);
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
