/*
 * Checks how the data directory path is worked out from a user environment, how the directory is
 * created with private permissions, and how it is handed to an opener. Tests that touch the disk
 * build their environment inside a temporary directory. The open tests go through open_and_finish,
 * which starts the request, lets the recording opener answer, and returns what reached the
 * callback. A last test creates one nested path from several threads at the same time.
 */
#include "src/commands/app_dirs.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "src/commands/file_io.h"
#include "tests/commands/test_support.h"

namespace quorla::commands {
namespace {

using testing::TempDir;

TEST(AppDataDir, ResolvesFromXdgDataHomeOrHome) {
  struct Case {
    const char* name;
    UserEnvironment env;
    std::expected<std::string, std::string> expected;
  };
  // Each environment lists the home, XDG_DATA_HOME and the account database's home, in that order.
  // An absolute XDG value is used directly, so "/data" gives "/data/app.quorla.desktop", while a
  // home gets ".local/share" in between. The last row has an empty home, a relative XDG value and
  // an empty account home, so nothing usable is left.
  const Case cases[] = {
      {"absolute XDG_DATA_HOME wins",
       {"/home/u", "/data", std::nullopt},
       "/data/app.quorla.desktop"},
      {"relative XDG_DATA_HOME is ignored",
       {"/home/u", "rel/data", std::nullopt},
       "/home/u/.local/share/app.quorla.desktop"},
      {"empty XDG_DATA_HOME is ignored",
       {"/home/u", "", std::nullopt},
       "/home/u/.local/share/app.quorla.desktop"},
      {"empty HOME falls back to the account database",
       {"", std::nullopt, "/var/acct"},
       "/var/acct/.local/share/app.quorla.desktop"},
      {"unset HOME falls back to the account database",
       {std::nullopt, std::nullopt, "/var/acct"},
       "/var/acct/.local/share/app.quorla.desktop"},
      {"XDG_DATA_HOME needs no home",
       {std::nullopt, "/data", std::nullopt},
       "/data/app.quorla.desktop"},
      {"no home at all", {"", "rel", ""}, std::unexpected("unknown path")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_app_data_dir(c.env), c.expected) << c.name;
  }
}

TEST(AppDataDir, GetAnswersAMissingDirectoryWithoutCreatingItAndDecodesBadBytes) {
  TempDir tmp;
  auto dir = get_app_data_dir(testing::environment_in(tmp.path()));
  ASSERT_TRUE(dir.has_value());
  EXPECT_EQ(*dir, testing::data_dir_in(tmp.path()).string());
  EXPECT_FALSE(std::filesystem::exists(*dir));

  // The literal is split because a hex escape takes every hex digit that follows, and the "d"
  // would otherwise join \xfe.
  UserEnvironment bad_bytes{.home = std::string("/home/b\xff\xfe"
                                                "d")};
  auto decoded = get_app_data_dir(bad_bytes);
  ASSERT_TRUE(decoded.has_value());
  // EF BF BD is U+FFFD, the replacement character. Only the start and the end are compared, so the
  // test doesn't fix how many of them stand for the two bad bytes.
  EXPECT_TRUE(decoded->starts_with("/home/b\xEF\xBF\xBD")) << *decoded;
  EXPECT_TRUE(decoded->ends_with("d/.local/share/app.quorla.desktop")) << *decoded;
}

// The outer optional tells whether the callback ran at all, the inner value whether opening
// succeeded. A request that never answered compares as nullopt and fails.
const std::optional<std::expected<void, std::string>> kOpened = std::expected<void, std::string>{};

// Answers like the desktop's opener: later, once the test lets it finish.
class RecordingOpener : public Opener {
 public:
  void open_path(const std::string& path, Done done) override {
    opened.push_back(path);
    // Kept rather than called, so the request is still unanswered when this returns.
    waiting.push_back(std::move(done));
  }
  void finish(std::expected<void, std::string> outcome) {
    for (auto& done : waiting) {
      done(outcome);
    }
    // Without this a second finish would call earlier callbacks again, and those refer to a local
    // variable of an open_and_finish call that has ended.
    waiting.clear();
  }
  std::vector<std::string> opened;
  std::vector<Done> waiting;
};

// The outcome open_app_data_dir gives, once the opener has answered.
std::optional<std::expected<void, std::string>> open_and_finish(
    const UserEnvironment& env, RecordingOpener& opener,
    std::expected<void, std::string> opener_outcome = {}) {
  std::optional<std::expected<void, std::string>> outcome;
  // The callback writes to a local by reference, so the opener has to finish before this function
  // returns. When the request fails before reaching the opener, nothing is waiting and finish
  // changes nothing.
  open_app_data_dir(env, opener,
                    [&](std::expected<void, std::string> result) { outcome = result; });
  opener.finish(opener_outcome);
  return outcome;
}

TEST(AppDataDir, OpenCreatesThePrivateDirectoryOnceAndOpensIt) {
  TempDir tmp;
  auto env = testing::environment_in(tmp.path());
  auto dir = testing::data_dir_in(tmp.path());
  RecordingOpener opener;

  EXPECT_EQ(open_and_finish(env, opener), kOpened);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_EQ(testing::mode_of(dir), 0700u);

  // The directory exists by now, which must count as success.
  EXPECT_EQ(open_and_finish(env, opener), kOpened);
  EXPECT_EQ(opener.opened, (std::vector<std::string>{dir.string(), dir.string()}));

  const std::string refused = "no handler for inode/directory";
  EXPECT_EQ(open_and_finish(env, opener, std::unexpected(refused)), std::unexpected(refused));
}

TEST(AppDataDir, OpenReportsTheOsErrorWhenAFileStandsInThePlaceOfTheDirectory) {
  TempDir tmp;
  testing::write_file(testing::data_dir_in(tmp.path()), "not a directory");
  RecordingOpener opener;
  EXPECT_EQ(open_and_finish(testing::environment_in(tmp.path()), opener),
            std::unexpected(std::string("File exists")));
  // The failure to create the directory ends the request before the opener is asked.
  EXPECT_TRUE(opener.opened.empty());

  EXPECT_EQ(open_and_finish(UserEnvironment{}, opener),
            std::unexpected(std::string("unknown path")));
}

TEST(AppDataDir, ConcurrentCreationOfTheSameDirectoryAllSucceeds) {
  TempDir tmp;
  auto dir = tmp.path() / "a" / "b" / "c" / "d";
  // Sized before the threads start, so each one writes its own element and the vector never
  // reallocates under them.
  std::vector<std::expected<void, std::string>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    // The loop variable is a reference, so the capture reaches the vector's element and stays
    // valid after the iteration ends.
    threads.emplace_back([&] { result = create_private_directories(dir); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (const auto& result : results) {
    EXPECT_TRUE(result.has_value()) << result.error();
  }
  // The topmost new directory is checked because the parents made on the way must be private too,
  // not just the last one.
  EXPECT_EQ(testing::mode_of(tmp.path() / "a"), 0700u);
}

}  // namespace
}  // namespace quorla::commands
