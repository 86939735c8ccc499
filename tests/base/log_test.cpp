#include "base/log.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace quorla::log {
namespace {

TEST(Log, CaptureSeesTargetLevelAndMessageButNotDebug) {
  Capture capture;
  info("quorla_desktop_lib::vault::scanner", "scanned {} files", 3);
  warn("quorla_desktop_lib", "odd [bracket] text");
  debug("quorla_desktop_lib", "not recorded");

  std::vector<Record> expected = {
      {Level::info, "quorla_desktop_lib::vault::scanner", "scanned 3 files"},
      {Level::warn, "quorla_desktop_lib", "odd [bracket] text"},
  };
  EXPECT_EQ(capture.records(), expected);
  EXPECT_TRUE(capture.contains(Level::warn, "quorla_desktop_lib", "odd [bracket] text"));
}

TEST(Log, CaptureStopsWhenDestroyed) {
  auto inner = std::make_unique<Capture>();
  Capture outer;
  inner.reset();
  error("t", "after");
  EXPECT_EQ(outer.records().size(), 1u) << "removing one capture removed the other";
}

// Threads of the code under test (a vault's watcher, a scan's workers) go on logging while a test
// starts and ends its captures. Every record a capture holds must be one that was written whole,
// and a capture must see what is written while it lives.
TEST(Log, CapturesComeAndGoWhileOtherThreadsLog) {
  // The writers' lines are for the captures only, not for the test's output.
  auto& sinks = spdlog::default_logger()->sinks();
  const std::vector<spdlog::sink_ptr> kept = std::exchange(sinks, {});
  std::atomic<bool> stop = false;
  std::vector<std::thread> writers;
  for (int n = 0; n < 4; ++n) {
    writers.emplace_back([&stop, n] {
      const std::string target = "writer::" + std::to_string(n);
      while (!stop.load()) {
        info(target, "line of writer {}", n);
      }
    });
  }
  for (int round = 0; round < 2000; ++round) {
    auto outer = std::make_unique<Capture>();
    {
      Capture inner;
      warn("main", "round {}", round);
      EXPECT_TRUE(inner.contains(Level::warn, "main", fmt::format("round {}", round)));
    }
    EXPECT_TRUE(outer->contains(Level::warn, "main", fmt::format("round {}", round)));
    for (const Record& record : outer->records()) {
      if (record.target == "main")
        continue;
      ASSERT_TRUE(record.target.starts_with("writer::")) << record.target;
      EXPECT_EQ(record.message, "line of writer " + record.target.substr(8));
      EXPECT_EQ(record.level, Level::info);
    }
  }
  stop = true;
  for (auto& writer : writers)
    writer.join();
  sinks = kept;
}

}  // namespace
}  // namespace quorla::log
