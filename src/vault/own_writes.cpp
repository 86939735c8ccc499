/*
 * Keeps, per path, a count of writes in progress and the size and hash of the last reported
 * result, all under one mutex. A Writing raises the count when constructed and lowers it once,
 * through wrote, removed or its destructor. is_echo waits for that count to reach zero, then
 * compares the file on disk with the record. The file is read with the mutex released, so a
 * generation number tells whether the answer still applies.
 */
#include "src/vault/own_writes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <cerrno>

#include "base/fd.h"

namespace quorla::vault {

OwnWrites::Writing::Writing(OwnWrites& owner, std::string path)
    : owner_(owner), path_(std::move(path)) {
  owner_.begin(path_);
}

OwnWrites::Writing::~Writing() {
  if (!ended_)
    owner_.end(path_, std::nullopt);
}

void OwnWrites::Writing::wrote(std::string_view content) {
  if (ended_)
    return;
  ended_ = true;
  owner_.end(path_, Record{false, content.size(), XXH3_64bits(content.data(), content.size())});
}

void OwnWrites::Writing::removed() {
  if (ended_)
    return;
  ended_ = true;
  owner_.end(path_, Record{true, 0, 0});
}

void OwnWrites::begin(const std::string& path) {
  std::lock_guard lock(mutex_);
  Entry& entry = entries_[path];
  ++entry.writing;
  ++entry.generation;
}

void OwnWrites::end(const std::string& path, std::optional<Record> record) {
  {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(path);
    if (found == entries_.end())
      return;
    Entry& entry = found->second;
    // Writes of one path may overlap: with two begun, the first to end leaves 1 here, and is_echo
    // goes on waiting for the second.
    --entry.writing;
    ++entry.generation;
    if (record)
      entry.record = record;
    // A path whose only writes failed has nothing to compare with, so its entry goes.
    if (entry.writing == 0 && !entry.record)
      entries_.erase(found);
  }
  ended_.notify_all();
}

bool OwnWrites::is_writing(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto found = entries_.find(path);
  return found != entries_.end() && found->second.writing > 0;
}

bool OwnWrites::is_echo(const std::string& path, std::chrono::milliseconds patience) {
  // Fixed once, so repeated rounds of waiting share one patience instead of each starting anew.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::unique_lock lock(mutex_);
  while (true) {
    auto found = entries_.find(path);
    if (found == entries_.end())
      return false;
    if (found->second.writing > 0) {
      const bool settled = ended_.wait_until(lock, deadline, [&] {
        auto now = entries_.find(path);
        return now == entries_.end() || now->second.writing == 0;
      });
      if (!settled)
        return false;
      continue;
    }
    if (!found->second.record)
      return false;
    const Record record = *found->second.record;
    const std::uint64_t generation = found->second.generation;
    // Reading the file may be slow; holding the mutex would block writers of every path. Record
    // and generation were copied because the entry may change or vanish meanwhile.
    lock.unlock();
    const bool same = holds(path, record);
    lock.lock();
    found = entries_.find(path);
    if (found == entries_.end())
      return false;
    // A write that began or ended while the file was read may have changed it: look again.
    if (found->second.generation != generation || found->second.writing > 0)
      continue;
    // A file that no longer holds what we wrote is no longer ours: later changes are outside ones
    // until we write it again.
    if (!same)
      entries_.erase(found);
    return same;
  }
}

bool OwnWrites::holds(const std::string& path, const Record& record) {
  struct stat info {};
  // lstat does not follow links, so a dangling symlink at the path still counts as present.
  if (record.removed)
    return ::lstat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
  const base::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != record.size)
    return false;
  // One byte more than expected tells a file that grew while it was read.
  std::string content(record.size + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(fd.get(), content.data() + filled, content.size() - filled);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      break;
    filled += static_cast<std::size_t>(got);
  }
  // With a recorded size of 5 the buffer takes 6 bytes; a file grown to 8 fills 6, which differs
  // from 5, and fails before hashing.
  return filled == record.size && XXH3_64bits(content.data(), filled) == record.hash;
}

}  // namespace quorla::vault
