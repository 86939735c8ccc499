#include "base/log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quorla::log
