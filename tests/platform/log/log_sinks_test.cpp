/*
 * Runs the log targets over fresh temporary directories: each test installs them, writes through
 * quorla::log, then reads back the files on disk, and the first also the records handed to its
 * callback. The limits passed at install are small, so that a short loop of lines is enough to
 * rotate the log. Both tests share spdlog's process-wide default logger, so each empties its sinks
 * before it removes its directory.
 */
#include "platform/extensions/log/log_sinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "base/log.h"

namespace quorla::ext::log {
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
    quorla::log::info("quorla_desktop_lib", "line {} {}", i, std::string(40, 'x'));
  quorla::log::warn("quorla_desktop_lib::vault::scanner", "last");
  quorla::log::debug("quorla_desktop_lib", "not recorded");

  for (const auto& entry : std::filesystem::directory_iterator(dir / "logs"))
    EXPECT_LE(entry.file_size(), kLimit) << entry.path();
  EXPECT_TRUE(std::filesystem::exists(dir / "logs" / kLogFileName));
  // 2000 info records and one warning: the debug record must not reach the callback.
  ASSERT_EQ(forwarded.size(), 2001u);
  EXPECT_EQ(forwarded.back().first, "warn");
  EXPECT_NE(forwarded.back().second.find("[quorla_desktop_lib::vault::scanner] last"),
            std::string::npos);
  // The callback holds forwarded by reference, so its sink must go before that local does.
  spdlog::default_logger()->sinks().clear();
  std::filesystem::remove_all(dir);
}

// The log holds task titles and vault paths: only its user may read it, from the first line on
// and after every rotation.
TEST(LogTargets, DirectoriesAndFilesArePrivate) {
  char tmpl[] = "/tmp/quorla-log-XXXXXX";
  std::filesystem::path root = ::mkdtemp(tmpl);
  const std::filesystem::path data = root / "share" / "app.quorla.desktop";
  auto mode_of = [](const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // st_mode also carries the file type; the mask keeps the permission bits, with setuid, setgid
    // and sticky.
    return info.st_mode & 07777;
  };
  // Under this mask plain creation gives 0755 and 0644, so 0700 and 0600 have to come from the
  // code under test.
  mode_t saved = ::umask(022);
  ASSERT_TRUE(install_log_targets(data / "logs", nullptr, 4'000));
  EXPECT_EQ(mode_of(data), 0700u);
  EXPECT_EQ(mode_of(data / "logs"), 0700u);
  EXPECT_EQ(mode_of(data / "logs" / kLogFileName), 0600u);
  // Over 60 bytes a line makes more than 12'000 in all, three times the limit, yet just two files
  // may remain.
  for (int i = 0; i < 200; ++i)
    quorla::log::info("quorla_desktop_lib", "Task created: {}", std::string(60, 'x'));
  ::umask(saved);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(data / "logs")) {
    EXPECT_EQ(mode_of(entry.path()), 0600u) << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2u) << "the file rotated";
  spdlog::default_logger()->sinks().clear();

  // A file an earlier version left readable to everyone is made private when opened.
  const std::filesystem::path old_dir = root / "old";
  std::filesystem::create_directories(old_dir);
  std::ofstream(old_dir / kLogFileName) << "[old]\n";
  ASSERT_EQ(::chmod((old_dir / kLogFileName).c_str(), 0644), 0);
  ASSERT_TRUE(install_log_targets(old_dir, nullptr));
  EXPECT_EQ(mode_of(old_dir / kLogFileName), 0600u);
  spdlog::default_logger()->sinks().clear();
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace quorla::ext::log
