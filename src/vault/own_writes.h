// What this process last wrote to each vault file, so that the watcher tells the echo of its own
// writes from changes made by others by what the file holds, never by when the change came: a
// change seen on a path is an echo only while the file holds exactly the bytes we wrote there
// (or, after we removed it, while it is still gone). Anything else, at any moment, is a change
// from outside. Safe to use from many threads at once.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorla::vault {

class OwnWrites {
 public:
  // One write of one path, from just before the file is touched until its result is known: a
  // change seen on the path meanwhile waits for it and is then judged by what the file holds.
  // A write that ends without `wrote` or `removed` (it failed) keeps the path's earlier record.
  class Writing {
   public:
    Writing(OwnWrites& owner, std::string path);
    ~Writing();
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

    // The file now holds `content`, as this write left it.
    void wrote(std::string_view content);
    // The file is gone: this write removed it or moved it to the Trash.
    void removed();

   private:
    OwnWrites& owner_;
    std::string path_;
    bool ended_ = false;
  };

  // True when `path` holds what this process last wrote there, or is gone as it was left. Waits
  // while a write of the path is in progress (at most `patience`; a write that takes longer
  // counts as a change from outside), and looks again when a write began or ended meanwhile.
  bool is_echo(const std::string& path,
               std::chrono::milliseconds patience = std::chrono::seconds(10));

  // True while a write of `path` is in progress.
  bool is_writing(const std::string& path) const;

 private:
  struct Record {
    bool removed = false;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
  };
  struct Entry {
    std::optional<Record> record;
    int writing = 0;
    // Counts writes begun and ended, so that a judgement made meanwhile is made again.
    std::uint64_t generation = 0;
  };

  void begin(const std::string& path);
  void end(const std::string& path, std::optional<Record> record);
  static bool holds(const std::string& path, const Record& record);

  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace quorla::vault
