/*
 * Follows a file change from the raw event to the "vault-changed" notice. The Debouncer tests pass
 * invented clock times and so need no waiting. The handle_watcher_events tests use batches built
 * by hand and an OwnWrites record, which decides whether a change came from the program itself.
 * The DebouncedNotifier tests run the whole chain on real directories, where the callback arrives
 * while the test thread waits, so FakeSink guards its list with a mutex and lets a test wait for a
 * number of emits.
 */
#include "src/vault/watcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "tests/vault/test_support.h"

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Lines of the event handler are looked up under this target, which ends in "manager", not
// "watcher".
constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

// Records each emit for later inspection and can be switched to report failure.
class FakeSink : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view event,
                                        const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    // Stored before the failure check, so a failed emit is counted as well; the test of the
    // failing sink relies on that.
    emitted_.emplace_back(std::string(event), payload);
    changed_.notify_all();
    if (fail_)
      return std::unexpected("no windows");
    return {};
  }
  // Sets the flag without the mutex, so call it only while no other thread can emit.
  void fail_from_now() { fail_ = true; }
  // Returns a copy made under the lock, so the caller can walk through it while further emits
  // arrive.
  std::vector<std::pair<std::string, nlohmann::json>> emitted() const {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  std::size_t count() const { return emitted().size(); }
  // Returns true as soon as n emits exist, including those made before the call, and false once
  // the timeout has passed. Tests that expect false use it to check that a period stays quiet.
  bool wait_for_count(std::size_t n, milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return emitted_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<std::string, nlohmann::json>> emitted_;
  bool fail_ = false;
};

// Turns a number of milliseconds into a time counted from the clock's epoch. The debouncer tests
// use only such times, so their results do not depend on the machine's speed.
WatchClock::time_point at(int ms) {
  return WatchClock::time_point{} + milliseconds(ms);
}

// One debouncer scenario: raw events (time, path), then takes at given times with the paths of
// the event batch expected at each (an empty list: nothing due).
struct DebounceCase {
  const char* name;
  std::vector<std::pair<int, std::string>> raw;
  std::vector<std::pair<int, std::vector<std::string>>> takes;
};

TEST(Debouncer, HandsOverEachPathOnceItsFirstEventIsTimeoutOld) {
  // Age counts from the first event of a path and later ones do not extend it: events at 0, 30 and
  // 60 are due at 100, not at 160. In the spread case b.md arrives at 50, is 75 ms old at 125 and
  // so is held back until 150.
  const DebounceCase cases[] = {
      {"not due before the timeout", {{0, "a.md"}}, {{99, {}}, {100, {"a.md"}}, {200, {}}}},
      {"raw events of one path merge",
       {{0, "a.md"}, {30, "a.md"}, {60, "a.md"}},
       {{100, {"a.md"}}, {300, {}}}},
      {"due together, one batch in arrival order",
       {{0, ".tmp-1"}, {5, "b.md"}, {10, "a.md"}},
       {{125, {".tmp-1", "b.md", "a.md"}}}},
      {"spread events give several batches",
       {{0, "a.md"}, {50, "b.md"}},
       {{100, {"a.md"}}, {125, {}}, {150, {"b.md"}}}},
      {"a path seen again after delivery starts afresh",
       {{0, "a.md"}, {150, "a.md"}},
       {{100, {"a.md"}}, {200, {}}, {250, {"a.md"}}}},
  };
  for (const auto& c : cases) {
    Debouncer debouncer(milliseconds(100));
    std::size_t next_raw = 0;
    for (const auto& [when, expected_paths] : c.takes) {
      // Feeds the events that happened up to this take and keeps its position for the next one. In
      // the last case the event at 150 is added only before the take at 200, after the first a.md
      // has been delivered.
      for (; next_raw < c.raw.size() && c.raw[next_raw].first <= when; ++next_raw) {
        debouncer.add_event(WatchEventKind::modify, c.raw[next_raw].second,
                            at(c.raw[next_raw].first));
      }
      std::vector<std::string> paths;
      // The paths of the returned batches are joined in order, so an empty list stands for nothing
      // due.
      for (const WatchBatch& batch : debouncer.take_due(at(when))) {
        EXPECT_TRUE(batch.errors.empty()) << c.name;
        for (const WatchEvent& event : batch.events) {
          paths.insert(paths.end(), event.paths.begin(), event.paths.end());
        }
      }
      EXPECT_EQ(paths, expected_paths) << c.name << " at " << when << " ms";
    }
  }
}

TEST(Debouncer, ErrorsComeAloneAtTheNextTakeAndTheLastKindWins) {
  Debouncer debouncer(milliseconds(100));
  debouncer.add_event(WatchEventKind::create, "a.md", at(0));
  debouncer.add_event(WatchEventKind::remove, "a.md", at(10));
  debouncer.add_error("queue overflow");
  // At 20 ms a.md is not yet due, but the error does not wait for the timeout and comes in a batch
  // of its own.
  const std::vector<WatchBatch> first = debouncer.take_due(at(20));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], (WatchBatch{{}, {"queue overflow"}}));
  // The create at 0 sets the due time and the remove at 10 only replaces the kind. Counted from
  // the remove, the path would be just 90 ms old here and still held back.
  const std::vector<WatchBatch> second = debouncer.take_due(at(100));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0], (WatchBatch{{{WatchEventKind::remove, {"a.md"}}}, {}}));
}

// Makes one modify event from each inner list, so a test can spread paths over several events or
// put them into one.
WatchBatch events_of(std::vector<std::vector<std::string>> paths_per_event) {
  WatchBatch batch;
  for (auto& paths : paths_per_event) {
    batch.events.push_back(WatchEvent{WatchEventKind::modify, std::move(paths)});
  }
  return batch;
}

// The extension must be a lower-case ".md" after a non-empty stem, so "/v/.hidden.md" counts and
// "/v/.md" does not. However many paths qualify, the batch leads to a single emit.
TEST(HandleWatcherEvents, EmitsOncePerBatchThatNamesAMarkdownFile) {
  const struct {
    const char* name;
    WatchBatch batch;
    std::size_t emits;
  } cases[] = {
      {"one markdown file", events_of({{"/v/tasks/a.md"}}), 1},
      {"many markdown files", events_of({{"/v/a.md", "/v/b.md"}, {"/v/c.md"}}), 1},
      {"markdown path late in the batch", events_of({{"/v/.tmp-x"}, {"/v/x", "/v/y.md"}}), 1},
      {"hidden markdown file", events_of({{"/v/.hidden.md"}}), 1},
      {"no markdown names",
       events_of(
           {{"/v/NOTES.MD"}, {"/v/notes.markdown"}, {"/v/.md"}, {"/v/.tmp-1234"}, {"/v/tasks"}}),
       0},
      {"empty batch", WatchBatch{}, 0},
  };
  for (const auto& c : cases) {
    auto sink = std::make_shared<FakeSink>();
    // A fresh OwnWrites knows of no writes, so none of the paths can pass for an echo.
    const WatcherContext context{sink, std::make_shared<OwnWrites>()};
    handle_watcher_events(context, c.batch);
    EXPECT_EQ(sink->count(), c.emits) << c.name;
    for (const auto& [event, payload] : sink->emitted()) {
      EXPECT_EQ(event, "vault-changed");
      EXPECT_TRUE(payload.is_null());
    }
  }
}

TEST(HandleWatcherEvents, ErrorsAreOnlyLoggedAndAFailedEmitIsLogged) {
  DebugLogging debug;
  log::Capture capture;
  auto sink = std::make_shared<FakeSink>();
  const WatcherContext context{sink, std::make_shared<OwnWrites>()};

  // A batch with errors and no events gives log lines but no notice to the sink.
  handle_watcher_events(context, WatchBatch{{}, {"first problem", "second problem"}});
  EXPECT_EQ(sink->count(), 0u);
  EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, "File watcher error: first problem"));
  EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, "File watcher error: second problem"));

  sink->fail_from_now();
  handle_watcher_events(context, events_of({{"/v/a.md"}}));
  // The emit was attempted and recorded before the sink returned its error.
  EXPECT_EQ(sink->count(), 1u);
  EXPECT_TRUE(capture.contains(log::Level::debug, kTarget,
                               "Vault files changed, emitting vault-changed event"));
  EXPECT_TRUE(capture.contains(log::Level::error, kTarget,
                               "Failed to emit vault-changed event: no windows"));
}

// A change is the echo of an own write only while the file holds what was written (or is gone
// as it was left); the batch is reported when any of its Markdown paths is not an echo.
TEST(HandleWatcherEvents, OwnWritesAreToldByWhatTheFileHolds) {
  TempDir dir;
  const fs::path own = dir.path() / "own.md";
  const fs::path other = dir.path() / "other.md";
  const std::string ours = "---\ntitle: Ours\n---\nmine\n";
  // What happens to the file between the end of the own write or removal and the handling of the
  // batch.
  enum class After { nothing, same_bytes, same_size, longer, removed, failed_write, recreated };
  const struct {
    const char* name;
    bool own_removal;
    After after;
    std::vector<std::string> batch;
    std::size_t emits;
  } cases[] = {
      {"own write", false, After::nothing, {own}, 0},
      {"own write, then the same bytes again", false, After::same_bytes, {own}, 0},
      {"own write, then other bytes of the same size", false, After::same_size, {own}, 1},
      {"own write, then a longer text", false, After::longer, {own}, 1},
      {"own write, then removed outside", false, After::removed, {own}, 1},
      {"own write, then a failed own write", false, After::failed_write, {own}, 0},
      {"own write and another file in one batch", false, After::nothing, {own, other}, 1},
      {"a file never written here", false, After::nothing, {other}, 1},
      {"own removal", true, After::nothing, {own}, 0},
      {"own removal, then created outside", true, After::recreated, {own}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without the file, whatever the previous case left; removing a missing file
    // is no error.
    fs::remove(own);
    write_file(other, "---\ntitle: Other\n---\n");
    auto own_writes = std::make_shared<OwnWrites>();
    {
      // The scope ends the write before the batch is handled. With the Writing still alive,
      // handle_watcher_events would wait for it on this same thread and never return.
      OwnWrites::Writing writing(*own_writes, own.string());
      if (c.own_removal) {
        writing.removed();
      } else {
        write_file(own, ours);
        // Records the text against which the content of the file is judged later.
        writing.wrote(ours);
      }
    }
    switch (c.after) {
      case After::nothing:
        break;
      case After::same_bytes:
        write_file(own, ours);
        break;
      case After::same_size:
        // "your" is as long as "mine", so the size alone cannot reveal this change and the content
        // has to be compared.
        write_file(own, "---\ntitle: Ours\n---\nyour\n");
        break;
      case After::longer:
        write_file(own, ours + "more\n");
        break;
      case After::removed:
        fs::remove(own);
        break;
      case After::failed_write: {
        // Ends without wrote() or removed(), as a failed write does. The earlier record stays
        // valid and the file still holds that text, so the batch remains an echo.
        OwnWrites::Writing failed(*own_writes, own.string());
        break;
      }
      case After::recreated:
        // The bytes equal the earlier text, but the last own act was a removal, so the mere
        // presence of the file marks an outside change.
        write_file(own, ours);
        break;
    }
    auto sink = std::make_shared<FakeSink>();
    const WatcherContext context{sink, own_writes};
    std::vector<std::vector<std::string>> paths;
    // Each path gets an event of its own. With own.md and other.md in one batch, the foreign file
    // alone is enough for an emit.
    for (const std::string& path : c.batch)
      paths.push_back({path});
    handle_watcher_events(context, events_of(std::move(paths)));
    EXPECT_EQ(sink->count(), c.emits);
  }
}

// A batch that falls due while an own write of its path is in progress waits for the write and
// is then judged by what the file holds.
TEST(HandleWatcherEvents, ABatchDuringAnOwnWriteWaitsForItsEnd) {
  TempDir dir;
  const std::string path = (dir.path() / "task.md").string();
  const std::string ours = "---\ntitle: Ours\n---\n";
  for (const bool outside_meanwhile : {false, true}) {
    SCOPED_TRACE(outside_meanwhile ? "outside write during ours" : "own write alone");
    auto own_writes = std::make_shared<OwnWrites>();
    auto sink = std::make_shared<FakeSink>();
    const WatcherContext context{sink, own_writes};
    // Held by pointer so that the test can end the write at a chosen moment, while the handler
    // thread is waiting.
    auto writing = std::make_unique<OwnWrites::Writing>(*own_writes, path);
    std::atomic<bool> handled = false;
    std::thread handler([&] {
      handle_watcher_events(context, events_of({{path}}));
      handled = true;
    });
    write_file(path, ours);
    if (outside_meanwhile)
      write_file(path, "---\ntitle: Theirs\n---\n");
    // Gives the handler time to reach its wait. Should the thread start late, the check below
    // still holds, so a slow machine causes no false failure.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_FALSE(handled) << "judged before the own write ended";
    // The text must be recorded before reset() ends the write, because the handler judges the file
    // as soon as it is released. The reset must in turn precede join(), or both threads would wait
    // for each other.
    writing->wrote(ours);
    writing.reset();
    handler.join();
    // In the second round the file holds the other text when the write ends, which differs from
    // the recorded one and is reported.
    EXPECT_EQ(sink->count(), outside_meanwhile ? 1u : 0u);
  }
}

// What the vault's writer does: a hidden temporary file, flushed, renamed over the target.
void write_atomically(const fs::path& target, std::string_view content) {
  // The temporary file lies in the target's directory, because a rename is atomic only within one
  // file system. Its events therefore reach the watcher too, but the name lacks the ".md" ending
  // and causes no emit.
  const fs::path temp = target.parent_path() / ".tmp-6f1c2b7e-0d7a-4a55-9a57-3c1f1f5b9f10";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ASSERT_EQ(::fsync(fd), 0);
  ::close(fd);
  fs::rename(temp, target);
}

TEST(DebouncedNotifier, ReportsAnAtomicWriteOnceAndIgnoresReadsTempFilesAndSubdirectories) {
  TempDir root;
  const fs::path tasks = root.path() / "tasks";
  fs::create_directories(tasks / "sub");
  write_file(tasks / "existing.md", "---\ntitle: A\nstatus: inbox\n---\n");

  auto sink = std::make_shared<FakeSink>();
  const WatcherContext context{sink, std::make_shared<OwnWrites>()};
  // The lambda copies the context, and its shared pointers keep the sink and the write record
  // alive as long as the notifier can call back.
  auto notifier = DebouncedNotifier::create(
      kDebounceTimeout, kDebounceTick,
      [context](const WatchBatch& batch) { handle_watcher_events(context, batch); });
  ASSERT_TRUE(notifier.has_value()) << notifier.error();
  ASSERT_TRUE((*notifier)->watch(tasks.string()).has_value());

  {
    std::ifstream in(tasks / "existing.md");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_FALSE(content.empty());
  }
  write_file(tasks / ".tmp-leftover", "partial");
  write_file(tasks / "sub" / "nested.md", "---\ntitle: N\nstatus: inbox\n---\n");
  // One quiet period covers the read, the temporary file and the nested file together. It has to
  // be longer than the debounce delay, or a wrong report could arrive after the check.
  EXPECT_FALSE(sink->wait_for_count(1, milliseconds(400)))
      << "a read, a temporary file or a nested file was reported";

  write_atomically(tasks / "new.md", "---\ntitle: New\nstatus: inbox\n---\n");
  // The ten seconds are only an upper limit; the wait ends with the first emit. The second wait
  // then has to run out, which shows that the events of one write were merged.
  EXPECT_TRUE(sink->wait_for_count(1, milliseconds(10000)));
  EXPECT_FALSE(sink->wait_for_count(2, milliseconds(400))) << "one write, several events";
}

TEST(DebouncedNotifier, RemovedDirectoryIsLoggedAndTheOthersAreStillWatched) {
  TempDir root;
  const fs::path tasks = root.path() / "tasks";
  const fs::path areas = root.path() / "areas";
  fs::create_directories(tasks);
  fs::create_directories(areas);

  log::Capture capture;
  auto sink = std::make_shared<FakeSink>();
  const WatcherContext context{sink, std::make_shared<OwnWrites>()};
  auto notifier = DebouncedNotifier::create(
      kDebounceTimeout, kDebounceTick,
      [context](const WatchBatch& batch) { handle_watcher_events(context, batch); });
  ASSERT_TRUE(notifier.has_value());
  ASSERT_TRUE((*notifier)->watch(tasks.string()).has_value());
  ASSERT_TRUE((*notifier)->watch(areas.string()).has_value());
  // A directory that cannot be watched gives an error for that call alone; the two watches set up
  // before stay in force.
  EXPECT_FALSE((*notifier)->watch((root.path() / "missing").string()).has_value());

  fs::remove_all(tasks);
  const std::string expected =
      "File watcher error: Watched directory was removed: " + tasks.string();
  // The capture offers no way to wait, so it is polled for up to 100 × 20 ms = 2 s, ending early
  // once the warning appears.
  for (int i = 0; i < 100 && !capture.contains(log::Level::warn, kTarget, expected); ++i) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_TRUE(capture.contains(log::Level::warn, kTarget, expected));

  // A change in the remaining directory must still get through after the other watch was lost.
  write_file(areas / "home.md", "---\ntitle: Home\n---\n");
  EXPECT_TRUE(sink->wait_for_count(1, milliseconds(10000)));
}

}  // namespace
}  // namespace quorla::vault
