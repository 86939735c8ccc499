#include "platform/extensions/log/log_sinks.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "src/log/log.h"

namespace quorla::ext {
namespace {

TEST(LogTargets, FileStaysUnderItsLimitAndPagesGetEachRecord) {
  char tmpl[] = "/tmp/quorla-log-XXXXXX";
  std::filesystem::path dir = ::mkdtemp(tmpl);
  std::vector<std::pair<std::string, std::string>> forwarded;
  constexpr std::size_t kLimit = 20'000;
  ASSERT_TRUE(install_log_targets(
      dir / "logs",
      [&](const std::string& level, const std::string& text) {
        forwarded.emplace_back(level, text);
      },
      kLimit));
  for (int i = 0; i < 2000; ++i)
    log::info("quorla_desktop_lib", "line {} {}", i, std::string(40, 'x'));
  log::warn("quorla_desktop_lib::vault::scanner", "last");
  log::debug("quorla_desktop_lib", "not recorded");

  for (const auto& entry : std::filesystem::directory_iterator(dir / "logs"))
    EXPECT_LE(entry.file_size(), kLimit) << entry.path();
  EXPECT_TRUE(std::filesystem::exists(dir / "logs" / kLogFileName));
  ASSERT_EQ(forwarded.size(), 2001u);
  EXPECT_EQ(forwarded.back().first, "warn");
  EXPECT_NE(forwarded.back().second.find("[quorla_desktop_lib::vault::scanner] last"),
            std::string::npos);
  spdlog::default_logger()->sinks().clear();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorla::ext
