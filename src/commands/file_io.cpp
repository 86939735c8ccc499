/*
 * Reads files under a size cap and replaces files through a temporary one, with failures given as
 * text. read_text_file adds a UTF-8 check to read_file_bytes. replace_file holds a lock named
 * after the temporary path while the base library does the work, then maps its finer stages to the
 * two that callers see. The lock table is the only state shared between calls.
 */
#include "src/commands/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>

#include "base/errno_text.h"
#include "base/fd.h"
#include "base/files.h"
#include "base/utf8.h"
#include "src/commands/text.h"

namespace quorla::commands {
namespace {

// One lock per temporary-file path, dropped when nobody holds or waits for it.
class PathLocks {
 public:
  void lock(const std::string& key) {
    std::unique_lock guard(mutex_);
    // A map reference stays valid while other keys come and go, and this entry cannot be erased
    // during the wait because users already counts this thread.
    Entry& entry = entries_[key];
    ++entry.users;
    released_.wait(guard, [&] { return !entry.held; });
    entry.held = true;
  }
  void unlock(const std::string& key) {
    std::lock_guard guard(mutex_);
    auto it = entries_.find(key);
    it->second.held = false;
    // users counts the holder and the waiters, so with one holder and one waiter it drops from 2
    // to 1 and the entry stays for the waiter.
    if (--it->second.users == 0) {
      entries_.erase(it);
    }
    // All paths share one condition variable, so every waiter is woken and checks its own entry;
    // waking just one might pick a thread waiting for another path.
    released_.notify_all();
  }

 private:
  struct Entry {
    int users = 0;
    bool held = false;
  };
  std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, Entry> entries_;
};

PathLocks& path_locks() {
  static PathLocks locks;
  return locks;
}

// Holds the lock for one path during its scope, so every return releases it. It keeps its own copy
// of the key for the unlock, and copying is barred because a second guard would unlock twice.
class PathLockGuard {
 public:
  explicit PathLockGuard(std::string key) : key_(std::move(key)) { path_locks().lock(key_); }
  ~PathLockGuard() { path_locks().unlock(key_); }
  PathLockGuard(const PathLockGuard&) = delete;
  PathLockGuard& operator=(const PathLockGuard&) = delete;

 private:
  std::string key_;
};

}  // namespace

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  if (auto made = base::create_private_directories(dir); !made) {
    return std::unexpected(base::errno_text(made.error()));
  }
  return {};
}

std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path,
                                                        std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer.
  base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    return std::unexpected(base::errno_text(errno));
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the checks and the read concern the same file even
  // if the path is replaced meanwhile.
  if (fstat(fd.get(), &info) != 0) {
    return std::unexpected(base::errno_text(errno));
  }
  if (S_ISDIR(info.st_mode)) {
    return std::unexpected(base::errno_text(EISDIR));
  }
  if (!S_ISREG(info.st_mode)) {
    return std::unexpected("Not a regular file");
  }
  std::string too_large = "File too large (more than " + std::to_string(max_bytes) + " bytes)";
  if (static_cast<std::size_t>(info.st_size) > max_bytes) {
    return std::unexpected(too_large);
  }
  std::string text;
  // The spare byte lets a file of unchanged size reach its end without growing the buffer: 4 bytes
  // fill 4 of 5, and the next read returns 0.
  text.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t length = 0;
  for (;;) {
    if (length == text.size()) {
      // The file may grow after fstat, so the cap is enforced here too. With max_bytes 10 and a
      // buffer of 5, the sizes go 5, 10, 11; filling the 11th byte proves the file too large.
      if (length > max_bytes) {
        return std::unexpected(too_large);
      }
      text.resize(std::min(text.size() * 2, max_bytes + 1));
    }
    ssize_t got = ::read(fd.get(), text.data() + length, text.size() - length);
    if (got < 0) {
      // A signal interrupted the read before any data came; length is unchanged, so the same read
      // is tried again.
      if (errno == EINTR) {
        continue;
      }
      return std::unexpected(base::errno_text(errno));
    }
    if (got == 0) {
      break;
    }
    length += static_cast<std::size_t>(got);
  }
  if (length > max_bytes) {
    return std::unexpected(too_large);
  }
  text.resize(length);
  return text;
}

std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes) {
  auto text = read_file_bytes(path, max_bytes);
  if (text && !base::is_valid_utf8(*text)) {
    return std::unexpected("File is not valid UTF-8");
  }
  return text;
}

std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                                 const std::filesystem::path& temp,
                                                 std::string_view text) {
  // Held until the function returns, so the whole write and rename, with any cleanup, finish
  // before another call uses the same temporary file.
  PathLockGuard guard(temp.native());
  auto replaced = base::replace_file(target, temp, text, base::NewFileMode::private_file);
  if (replaced) {
    return {};
  }
  const base::ReplaceFailure& failure = replaced.error();
  // Until the rename the old file stands; after it, only the directory's flush failed.
  bool before_rename = failure.stage == base::ReplaceFailure::Stage::write ||
                       failure.stage == base::ReplaceFailure::Stage::sync;
  ReplaceFailure result{
      before_rename ? ReplaceFailure::Stage::write : ReplaceFailure::Stage::rename,
      base::errno_text(failure.error),
      {}};
  if (failure.cleanup_error) {
    result.cleanup_failure = base::errno_text(*failure.cleanup_error);
  }
  return std::unexpected(result);
}

}  // namespace quorla::commands
