/*
 * These tests drive the recovery commands against a private home folder: saving a JSON document
 * under a checked name, loading it back, and cleaning up old files. Most use a fixture that ties
 * the environment, the expected recovery folder and a log capture to one temporary directory, so a
 * test can compare the returned value, the files on disk and the log lines of the same call.
 * Failures are compared as typed errors or as their JSON encoding. The file, directory and link
 * cases depend on POSIX calls and on the system's own error texts.
 */
#include "src/commands/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "base/log.h"
#include "tests/commands/test_support.h"

namespace quorla::commands {
namespace {

using log::Level;
using testing::TempDir;

constexpr const char* kTarget = "quorla_desktop_lib::commands::recovery";
const std::string kPatternText =
    "Invalid filename: only alphanumeric characters, dashes, underscores, and dots allowed";

// Member order matters. env and dir are computed from tmp, so tmp must be declared first; it is
// also destroyed last, after the capture and the paths that refer to it. The folder in dir is only
// a path here and does not exist until a command or a test creates it.
class RecoveryStore : public ::testing::Test {
 protected:
  TempDir tmp;
  UserEnvironment env = testing::environment_in(tmp.path());
  std::filesystem::path dir = testing::data_dir_in(tmp.path()) / "recovery";
  log::Capture capture;
};

// The order of the checks shows in which message comes back when a name breaks more than one rule.
TEST(RecoveryNames, AreCheckedInOrderBeforeAnyPathIsBuilt) {
  std::string hundred(100, 'a');
  // This is 99 + 2 = 101 characters but 103 bytes in UTF-8. It also breaks the character rule, so
  // the expected length message shows that length is checked before the pattern.
  std::string hundred_and_one_non_ascii = std::string(99, 'a') + "éé";
  struct Case {
    std::string name;
    std::expected<void, std::string> expected;
  };
  // The accepted names allow one dot with text on both sides. After the dot the set is narrower:
  // "A-Z_09.x1" passes, while "a.b_c" fails because of the underscore in its last part. The
  // "name\n" row guards against a pattern whose end anchor would tolerate a trailing newline.
  const Case cases[] = {
      {"", std::unexpected("Filename cannot be empty")},
      {hundred, {}},
      {hundred + "a", std::unexpected("Filename too long (max 100 characters)")},
      {hundred_and_one_non_ascii, std::unexpected("Filename too long (max 100 characters)")},
      {"crash-1712345678901", {}},
      {"notes.txt", {}},
      {"a", {}},
      {"-", {}},
      {"_", {}},
      {"A-Z_09.x1", {}},
      {"a.b.c", std::unexpected(kPatternText)},
      {"../x", std::unexpected(kPatternText)},
      {"a/b", std::unexpected(kPatternText)},
      {".hidden", std::unexpected(kPatternText)},
      {"ends.", std::unexpected(kPatternText)},
      {"a b", std::unexpected(kPatternText)},
      {"é", std::unexpected(kPatternText)},
      {"name\n", std::unexpected(kPatternText)},
      {"a.b_c", std::unexpected(kPatternText)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validate_filename(c.name), c.expected) << c.name;
  }
}

// The names here would leave the folder or reach into a subfolder if they were joined to a path.
TEST_F(RecoveryStore, ARefusedNameTouchesNoFile) {
  EXPECT_EQ(save_emergency_data(env, "../x", 1),
            std::unexpected(RecoveryError::validation(kPatternText)));
  EXPECT_EQ(load_emergency_data(env, "a/b"),
            std::unexpected(RecoveryError::validation(kPatternText)));
  // Not even the parent data folder may appear, so validation has to run before any directory is
  // created.
  EXPECT_FALSE(std::filesystem::exists(testing::data_dir_in(tmp.path())));
  // The comparison covers the complete log: each call announces itself before checking the name,
  // and the refusal adds no line of its own.
  EXPECT_EQ(capture.records(), (std::vector<log::Record>{
                                   {Level::info, kTarget, "Saving emergency data to file: ../x"},
                                   {Level::info, kTarget, "Loading emergency data from file: a/b"},
                               }));
}

TEST_F(RecoveryStore, SavesSortedPrettyJsonAndLoadsItBack) {
  // The keys are deliberately out of order in the input. nlohmann::json keeps objects in a sorted
  // map, which is why the expected file starts with "a".
  auto data = nlohmann::json::parse(R"({"b": 1, "a": [true, null], "c": {"z": {}, "y": []}})");
  ASSERT_TRUE(save_emergency_data(env, "crash-42", data).has_value());
  auto file = dir / "crash-42.json";
  // The exact text pins two-space indentation, empty containers kept on one line and no newline at
  // the end.
  EXPECT_EQ(testing::read_file(file),
            "{\n  \"a\": [\n    true,\n    null\n  ],\n  \"b\": 1,\n  \"c\": {\n    \"y\": [],\n"
            "    \"z\": {}\n  }\n}");
  // The data goes through a .tmp file that is renamed into place, so none may remain after a
  // successful save.
  EXPECT_FALSE(std::filesystem::exists(dir / "crash-42.tmp"));
  // The file and its folder are open to the owner alone, whatever the contents are.
  EXPECT_EQ(testing::mode_of(file), 0600u);
  EXPECT_EQ(testing::mode_of(dir), 0700u);
  EXPECT_TRUE(capture.contains(Level::info, kTarget,
                               "Successfully saved emergency data to \"" + file.string() + "\""));

  EXPECT_EQ(load_emergency_data(env, "crash-42"), data);
  EXPECT_TRUE(capture.contains(Level::info, kTarget, "Successfully loaded emergency data"));
  EXPECT_TRUE(std::filesystem::exists(file)) << "loading keeps the file";
}

// The suffix is added without looking at the name, so "data.json" becomes data.json.json. A stored
// null is a real value: loading it gives a JSON null, not a missing-file error.
TEST_F(RecoveryStore, AppendsJsonToEveryNameAndStoresNullAsIs) {
  ASSERT_TRUE(save_emergency_data(env, "notes.txt", "x").has_value());
  ASSERT_TRUE(save_emergency_data(env, "data.json", nullptr).has_value());
  EXPECT_EQ(testing::read_file(dir / "notes.txt.json"), "\"x\"");
  EXPECT_EQ(testing::read_file(dir / "data.json.json"), "null");
  EXPECT_EQ(load_emergency_data(env, "data.json"), nlohmann::json(nullptr));
}

TEST_F(RecoveryStore, TheSizeLimitAppliesToThePrettyText) {
  // A JSON string of n characters serialises to n + 2 bytes.
  nlohmann::json at_limit = std::string(kMaxRecoveryBytes - 2, 'x');
  // Two quotes make this text kMaxRecoveryBytes + 1 bytes long, one past the limit, while the
  // value above lands exactly on it and must be accepted.
  nlohmann::json over_limit = std::string(kMaxRecoveryBytes - 1, 'x');
  ASSERT_TRUE(save_emergency_data(env, "big", at_limit).has_value());
  EXPECT_EQ(std::filesystem::file_size(dir / "big.json"), kMaxRecoveryBytes);
  EXPECT_EQ(load_emergency_data(env, "big"), at_limit);

  // The same name is used again so that the checks below can show that a refused save leaves the
  // earlier file at its full size.
  auto refused = save_emergency_data(env, "big", over_limit);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(recovery_error_to_json(refused.error()).dump(),
            R"({"max_bytes":10485760,"type":"DataTooLarge"})");
  EXPECT_EQ(std::filesystem::file_size(dir / "big.json"), kMaxRecoveryBytes);
  EXPECT_FALSE(std::filesystem::exists(dir / "big.tmp"));
}

// Each broken file is placed by hand under the name that load derives, because save would not
// produce it.
TEST_F(RecoveryStore, LoadFailuresAreTyped) {
  auto missing = load_emergency_data(env, "never-saved");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(recovery_error_to_json(missing.error()).dump(), R"({"type":"FileNotFound"})");
  EXPECT_TRUE(
      capture.contains(Level::info, kTarget,
                       "Recovery file not found: \"" + (dir / "never-saved.json").string() + "\""));

  testing::write_file(dir / "brace.json", "{");
  auto brace = load_emergency_data(env, "brace");
  ASSERT_FALSE(brace.has_value());
  EXPECT_EQ(brace.error().kind, RecoveryError::Kind::ParseError);
  // The exact column and the parser's wording are left open; what must be there is a position
  // within the text.
  EXPECT_NE(brace.error().message.find("at line 1, column "), std::string::npos)
      << brace.error().message;
  EXPECT_TRUE(capture.contains(Level::error, kTarget,
                               "Failed to parse recovery JSON: " + brace.error().message));

  // 0xC3 opens a two-byte UTF-8 sequence and 0x28 cannot continue it. The expected error is an I/O
  // error, so the encoding is checked before the text counts as JSON.
  testing::write_file(dir / "bytes.json", "\"\xc3\x28\"");
  EXPECT_EQ(load_emergency_data(env, "bytes"),
            std::unexpected(RecoveryError::io("File is not valid UTF-8")));
  EXPECT_TRUE(capture.contains(Level::error, kTarget,
                               "Failed to read recovery file: File is not valid UTF-8"));

  std::filesystem::create_directories(dir / "folder.json");
  EXPECT_EQ(load_emergency_data(env, "folder"),
            std::unexpected(RecoveryError::io("Is a directory")));

  // A plain blocking open of a pipe without a writer waits forever, so a load that opened it that
  // way would hang this test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(load_emergency_data(env, "pipe"),
            std::unexpected(RecoveryError::io("Not a regular file")));
}

TEST_F(RecoveryStore, DocumentsNestedTooDeeplyAreRefusedInsteadOfOverflowingTheStack) {
  // Builds arrays nested to the given depth, for instance "[[]]" for 2.
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  const std::string too_deep = "nesting deeper than 1000 levels of arrays and objects";
  // The limit itself is still allowed, both when saving and when loading; one level more is
  // refused below.
  auto deepest = nlohmann::json::parse(nested(kMaxRecoveryDepth));
  ASSERT_TRUE(save_emergency_data(env, "deep", deepest).has_value());
  EXPECT_EQ(load_emergency_data(env, "deep"), deepest);

  // Saving reports excessive depth as a parse error too, although no text is being parsed at that
  // point.
  EXPECT_EQ(
      save_emergency_data(env, "deeper", nlohmann::json::parse(nested(kMaxRecoveryDepth + 1))),
      std::unexpected(RecoveryError::parse(too_deep)));
  EXPECT_TRUE(
      capture.contains(Level::error, kTarget, "Failed to serialize emergency data: " + too_deep));

  // 200 KB of brackets: writing it back as JSON would recurse 100,000 times.
  testing::write_file(dir / "crafted.json", nested(100'000));
  // At 200,000 bytes the file is far below the 10,485,760-byte limit, so the depth check has to be
  // what refuses it.
  EXPECT_EQ(load_emergency_data(env, "crafted"), std::unexpected(RecoveryError::parse(too_deep)));
  EXPECT_TRUE(
      capture.contains(Level::error, kTarget, "Failed to parse recovery JSON: " + too_deep));
}

TEST_F(RecoveryStore, AFailedRenameRemovesTheTemporaryFileAndKeepsWhatStandsThere) {
  // A directory already stands at the final name. The temporary file can be written, but renaming
  // a file over a directory fails, even for root, which reaches the last step of the save without
  // any permission tricks.
  std::filesystem::create_directories(dir / "crash.json");
  EXPECT_EQ(save_emergency_data(env, "crash", 1),
            std::unexpected(RecoveryError::io("Is a directory")));
  EXPECT_TRUE(capture.contains(Level::error, kTarget,
                               "Failed to finalize emergency data file: Is a directory"));
  EXPECT_FALSE(std::filesystem::exists(dir / "crash.tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "crash.json"));
}

TEST_F(RecoveryStore, AReadOnlyRecoveryDirectoryRefusesTheSave) {
  // The first save creates the folder and a file holding 1, which must survive the failed
  // overwrite.
  ASSERT_TRUE(save_emergency_data(env, "kept", 1).has_value());
  // Walks from the recovery folder up to and including the temporary root and opens each level for
  // traversal. Without this, a child that has switched to another account would be stopped on the
  // way, before reaching the folder under test.
  for (auto p = dir; p != tmp.path().parent_path(); p = p.parent_path()) {
    chmod(p.c_str(), 0755);
  }
  chmod((dir / "kept.json").c_str(), 0644);
  // Without write permission on the folder no temporary file can be created there, even though the
  // folder can still be listed and entered.
  chmod(dir.c_str(), 0555);
  // The save runs in a forked child, so its result has to travel back as text; changes to memory
  // there, including captured log records, never reach this process.
  std::string answer = testing::run_unprivileged([&] {
    auto saved = save_emergency_data(env, "kept", 2);
    return saved ? std::string("saved") : recovery_error_to_json(saved.error()).dump();
  });
  EXPECT_EQ(answer, R"({"message":"Permission denied","type":"IoError"})");
  EXPECT_FALSE(std::filesystem::exists(dir / "kept.tmp"));
  EXPECT_EQ(testing::read_file(dir / "kept.json"), "1");
}

// Eight threads make 20 saves each, 160 in total, all aimed at one file name. Sharing a single
// temporary file without coordination could make one writer's rename fail after another had
// already moved the file away.
TEST_F(RecoveryStore, ConcurrentSavesOfOneNameAllSucceed) {
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        if (!save_emergency_data(env, "shared", {{"writer", i}, {"pad", std::string(5000, 'p')}})) {
          ++failures;
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(failures, 0);
  // Which writer finishes last is not fixed, so the test asks for a complete, parseable document
  // and not for a particular number.
  auto loaded = load_emergency_data(env, "shared");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_TRUE(loaded->contains("writer"));
  EXPECT_FALSE(std::filesystem::exists(dir / "shared.tmp"));
}

// Sets access and modification time without following a link. It returns void because ASSERT_EQ
// needs that, and a failed assertion ends this helper but not the calling test.
void set_mtime(const std::filesystem::path& path, std::int64_t seconds) {
  timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST_F(RecoveryStore, CleanupRemovesOnlyJsonFilesOlderThanSevenDays) {
  const std::int64_t now = 1'800'000'000;
  const auto clock = std::chrono::system_clock::time_point(std::chrono::seconds(now));
  std::filesystem::create_directories(dir);
  // Seven days are 7 * 86,400 = 604,800 seconds, so this time is one second past the retention
  // period.
  auto old = now - 604'801;
  struct Entry {
    const char* name;
    std::int64_t mtime;
    bool removed;
  };
  // A file aged exactly seven days stays, as does one dated in the future. The suffix is
  // case-sensitive, and std::filesystem sees ".json" as a name without an extension, so it stays
  // as well.
  const Entry files[] = {
      {"exactly-seven-days.json", now - 604'800, false},
      {"one-second-older.json", old, true},
      {"future.json", now + 3600, false},
      {"upper.JSON", old, false},
      {"crash-1.tmp", old, false},
      {".json", old, false},
  };
  for (const Entry& e : files) {
    testing::write_file(dir / e.name, "{}");
    set_mtime(dir / e.name, e.mtime);
  }
  // The directory has a matching name and age, so its removal is attempted and fails. Cleanup must
  // log that and carry on with the other entries.
  std::filesystem::create_directories(dir / "x.json");
  set_mtime(dir / "x.json", old);
  // The link points to a file outside the folder that is old enough to expire; the second link
  // points nowhere and has no target whose age could be read.
  auto outside = tmp.path() / "outside-target";
  testing::write_file(outside, "{}");
  set_mtime(outside, old);
  std::filesystem::create_symlink(outside, dir / "link.json");
  std::filesystem::create_symlink(tmp.path() / "nowhere", dir / "dangling.json");

  // The two removals are one-second-older.json and link.json; the directory that could not be
  // removed is not counted.
  EXPECT_EQ(cleanup_old_recovery_files(env, clock), 2u);

  for (const Entry& e : files) {
    EXPECT_EQ(std::filesystem::exists(dir / e.name), !e.removed) << e.name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "x.json"));
  // exists() follows links and would answer for the target, so links are checked with
  // is_symlink().
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.json"));
  EXPECT_TRUE(std::filesystem::exists(outside)) << "only the link itself is removed";
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.json"));
  EXPECT_TRUE(
      capture.contains(Level::warn, kTarget, "Failed to remove old recovery file: Is a directory"));
  EXPECT_TRUE(capture.contains(
      Level::info, kTarget,
      "Removed old recovery file: \"" + (dir / "one-second-older.json").string() + "\""));
  EXPECT_TRUE(
      capture.contains(Level::info, kTarget, "Cleanup complete. Removed 2 old recovery files"));
}

// Cleanup creates the folder if needed, so a first run without saved data succeeds with a count of
// zero.
TEST_F(RecoveryStore, CleanupOfAFreshDirectoryRemovesNothing) {
  EXPECT_EQ(cleanup_old_recovery_files(env), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  EXPECT_TRUE(capture.contains(Level::info, kTarget, "Cleaning up old recovery files"));
  EXPECT_TRUE(
      capture.contains(Level::info, kTarget, "Cleanup complete. Removed 0 old recovery files"));
}

// The file time is 1000.999999999 s, which separates a whole-second comparison from an exact one.
TEST(RecoveryRetention, ComparesWholeSecondsAndIsFalseOnEveryError) {
  TempDir tmp;
  auto file = tmp.path() / "f.json";
  testing::write_file(file, "{}");
  timespec times[2] = {{1000, 999'999'999}, {1000, 999'999'999}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  auto at = [](std::int64_t seconds, std::int64_t nanos = 0) {
    return std::chrono::system_clock::time_point(std::chrono::seconds(seconds) +
                                                 std::chrono::nanoseconds(nanos));
  };
  // Whole seconds differ by 604,800, which is not more than the limit. In the next check the exact
  // age is a single nanosecond above seven days, yet the whole seconds differ by 604,801, so the
  // file counts as old.
  EXPECT_FALSE(is_older_than_retention(file, at(1000 + 604'800, 999'999'999)));
  EXPECT_TRUE(is_older_than_retention(file, at(1000 + 604'801)));
  // A clock earlier than the file, a clock before the epoch and a missing file all answer false,
  // so doubt keeps a file.
  EXPECT_FALSE(is_older_than_retention(file, at(100)));
  EXPECT_FALSE(is_older_than_retention(file, at(-5)));
  EXPECT_FALSE(is_older_than_retention(tmp.path() / "missing", at(1'800'000'000)));
}

TEST(RecoveryErrors, EncodeWithSortedKeys) {
  EXPECT_EQ(recovery_error_to_json(RecoveryError::validation("bad")).dump(),
            R"({"message":"bad","type":"ValidationError"})");
  EXPECT_EQ(recovery_error_to_json(RecoveryError::io("disk")).dump(),
            R"({"message":"disk","type":"IoError"})");
  EXPECT_EQ(recovery_error_to_json(RecoveryError::parse("eof")).dump(),
            R"({"message":"eof","type":"ParseError"})");
}

// An empty environment gives no home to derive a path from. The second half puts a plain file
// where the folder belongs, and shows that loading also tries to create the folder and reports why
// it could not.
TEST(RecoveryErrors, AnUnresolvableDataDirectoryIsAnIoError) {
  EXPECT_EQ(cleanup_old_recovery_files(UserEnvironment{}),
            std::unexpected(RecoveryError::io("Failed to get app data directory: unknown path")));
  TempDir tmp;
  testing::write_file(testing::data_dir_in(tmp.path()) / "recovery", "a file");
  EXPECT_EQ(load_emergency_data(testing::environment_in(tmp.path()), "x"),
            std::unexpected(RecoveryError::io("Failed to create recovery directory: File exists")));
}

}  // namespace
}  // namespace quorla::commands
