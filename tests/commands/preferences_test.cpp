/*
 * Checks saving, loading and parsing of the preferences file, and the greet command. The fixture
 * places the data directory in a temporary home and captures the log, because many failures must
 * be both returned and logged. A save checks the theme, creates the directory, sets an unreadable
 * old file aside, writes a temporary file and renames it into place; the tests break these steps
 * one by one and check what is left on disk. There are two loaders: load_preferences returns an
 * error text, while load_preferences_from_disk logs a warning and returns nothing. The reader's
 * rules are tested on plain text, without files.
 */
#include "src/commands/preferences.h"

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

constexpr const char* kTarget = "quorla_desktop_lib::commands::preferences";

// Sets every field, with text that tests the writer: non-ASCII letters, quotes, a tab and a
// control character. The saved form is compared with the golden file preferences_ignore.json, so a
// change here needs the same change there.
AppPreferences full_preferences() {
  AppPreferences p;
  p.theme = "dark";
  p.quick_pane_shortcut = "CommandOrControl+Shift+Space";
  p.language = "de";
  p.tasks_dir = "/home/u/vault/Tasks";
  p.areas_dir = "~/vault/Überblick";
  p.projects_dir = "/home/u/vault/Projekte \"neu\"";
  p.ignore = std::vector<std::string>{"*.tmp", "tab\there\x1f"};
  p.show_obsidian_features = true;
  p.permanent_delete_tasks = false;
  return p;
}

class PreferencesFile : public ::testing::Test {
 protected:
  // The order of these members matters: env and dir are built from tmp, and file and temp from
  // dir.
  TempDir tmp;
  UserEnvironment env = testing::environment_in(tmp.path());
  std::filesystem::path dir = testing::data_dir_in(tmp.path());
  std::filesystem::path file = dir / "preferences.json";
  // The name a save writes to before the rename. Tests look for it afterwards to see that nothing
  // was left behind.
  std::filesystem::path temp = dir / "preferences.tmp";
  log::Capture capture;
};

TEST_F(PreferencesFile, SavesTheGoldenLayoutsByteForByte) {
  ASSERT_TRUE(save_preferences(env, default_preferences()).has_value());
  EXPECT_EQ(testing::read_file(file), testing::golden("preferences_default.json"));

  // Saving over the first file must replace it whole, so no byte of the earlier layout may remain.
  ASSERT_TRUE(save_preferences(env, full_preferences()).has_value());
  EXPECT_EQ(testing::read_file(file), testing::golden("preferences_ignore.json"));

  EXPECT_FALSE(std::filesystem::exists(temp));
  // Owner-only access for both, since the file holds the user's own paths.
  EXPECT_EQ(testing::mode_of(file), 0600u);
  EXPECT_EQ(testing::mode_of(dir), 0700u);
  EXPECT_TRUE(capture.contains(Level::info, kTarget,
                               "Successfully saved preferences to \"" + file.string() + "\""));
}

TEST_F(PreferencesFile, AnEmptyIgnoreListStaysOnTheKeyLine) {
  AppPreferences p;
  p.ignore = std::vector<std::string>{};
  ASSERT_TRUE(save_preferences(env, p).has_value());
  // An empty list is a set value and differs from null. It must be written as [] on one line, not
  // opened and closed on separate lines.
  EXPECT_NE(testing::read_file(file).find("\n  \"ignore\": [],\n"), std::string::npos);
}

TEST_F(PreferencesFile, LoadsWhatWasSavedAndAnswersCompactJsonInRecordOrder) {
  ASSERT_TRUE(save_preferences(env, full_preferences()).has_value());
  auto loaded = load_preferences(env);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(*loaded, full_preferences());
  EXPECT_TRUE(capture.contains(Level::info, kTarget, "Successfully loaded preferences"));
  // The second loader returns an optional, so this compares the record inside it.
  EXPECT_EQ(load_preferences_from_disk(env), full_preferences());

  // The keys follow the order of the record, not the alphabet, and unset fields are written as
  // null so that the answer has the same keys each time.
  EXPECT_EQ(preferences_to_json(default_preferences()).dump(),
            R"({"theme":"system","quickPaneShortcut":null,"language":null,"tasksDir":null,)"
            R"("areasDir":null,"projectsDir":null,"ignore":null,"showObsidianFeatures":null,)"
            R"("permanentDeleteTasks":null})");
}

TEST_F(PreferencesFile, AMissingFileGivesTheDefaultsAndCreatesTheDirectory) {
  // A missing file is no failure for this loader, which also creates the directory on the way.
  EXPECT_EQ(load_preferences(env), default_preferences());
  EXPECT_TRUE(capture.contains(Level::info, kTarget, "Preferences file not found, using defaults"));
  EXPECT_TRUE(std::filesystem::is_directory(dir));
  // This loader returns nothing instead of the defaults, so its caller can tell that no
  // preferences were stored.
  EXPECT_EQ(load_preferences_from_disk(env), std::nullopt);
}

TEST_F(PreferencesFile, ThemeIsCheckedOnlyOnSaveAndARefusedSaveTouchesNothing) {
  // The comparison is exact: another letter case or an empty string is refused like an unknown
  // word.
  for (const char* theme : {"Dark", "SYSTEM", "blue", ""}) {
    AppPreferences p;
    p.theme = theme;
    EXPECT_EQ(save_preferences(env, p),
              std::unexpected(std::string("Invalid theme: must be 'light', 'dark', or 'system'")))
        << theme;
  }
  EXPECT_FALSE(std::filesystem::exists(dir)) << "a refused save must not create the directory";
  // The refusal comes before the first log line as well as before any work on disk.
  EXPECT_TRUE(capture.records().empty());

  // A theme that a save would refuse still loads, so a file with an unknown theme doesn't lock the
  // user out of the other settings. Saving the same record back is refused, and the file keeps its
  // bytes.
  testing::write_file(file, R"({"theme": "blue"})");
  auto loaded = load_preferences(env);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->theme, "blue");
  EXPECT_FALSE(save_preferences(env, *loaded).has_value());
  EXPECT_EQ(testing::read_file(file), R"({"theme": "blue"})");
}

TEST(PreferencesReader, ReadsByTheRecordRules) {
  // Expected by several rows in which only the theme takes effect and everything else is skipped
  // or missing.
  AppPreferences dark;
  dark.theme = "dark";
  AppPreferences listed;
  listed.ignore = std::vector<std::string>{"a", "a", "b/*"};
  listed.show_obsidian_features = false;

  struct Case {
    const char* name;
    std::string text;
    std::expected<AppPreferences, std::string> expected;  // an error is matched as a fragment
  };
  const Case cases[] = {
      {"empty object", "{}", default_preferences()},
      {"empty array", " [ ] ", default_preferences()},
      {"unknown keys of any value are skipped",
       R"({"extra": {"nested": [1, {"theme": 5}]}, "theme": "dark", "x": [[]], "y": null})", dark},
      {"nulls mean unset",
       R"({"language": null, "ignore": null, "showObsidianFeatures": null, "tasksDir": null})",
       default_preferences()},
      {"list keeps order and duplicates",
       R"({"ignore": ["a", "a", "b/*"], "showObsidianFeatures": false})", listed},
      {"array form by position", R"(["dark"])", dark},
      {"keys are case-sensitive", R"({"Theme": 5, "theme": "dark"})", dark},
      {"repeated key", R"({"theme": "dark", "theme": "light"})",
       std::unexpected("duplicate field `theme`")},
      {"null theme", R"({"theme": null})",
       std::unexpected("invalid type: null, expected a string at line 1, column 14")},
      {"nothing", "", std::unexpected("unexpected end of input")},
      {"whitespace only", " \n\t\r ", std::unexpected("unexpected end of input")},
      {"trailing text", "{} x", std::unexpected("expected end of input")},
      {"second value", "{}{}", std::unexpected("expected end of input")},
      {"not a record", "5", std::unexpected("expected struct AppPreferences")},
      {"a string is not a record", R"("dark")", std::unexpected("expected struct AppPreferences")},
      {"ten positions", R"(["dark",null,null,null,null,null,null,null,null,null])",
       std::unexpected("invalid length 10, expected struct AppPreferences with 9 elements")},
      {"position of a multi-line error", "{\n  \"theme\": 5\n}",
       std::unexpected("invalid type: integer `5`, expected a string at line 2, column 12")},
      {"theme as number", R"({"theme": 5})", std::unexpected("integer `5`, expected a string")},
      {"shortcut as boolean", R"({"quickPaneShortcut": true})",
       std::unexpected("boolean `true`, expected a string or null")},
      {"language as list", R"({"language": []})",
       std::unexpected("sequence, expected a string or null")},
      {"tasks dir as map", R"({"tasksDir": {}})",
       std::unexpected("map, expected a string or null")},
      {"areas dir as float", R"({"areasDir": 1.5})",
       std::unexpected("floating point `1.5`, expected a string or null")},
      {"projects dir as boolean", R"({"projectsDir": false})",
       std::unexpected("boolean `false`, expected a string or null")},
      {"ignore as string", R"({"ignore": "*.md"})",
       std::unexpected("string \"*.md\", expected a sequence of strings or null")},
      {"null inside ignore", R"({"ignore": ["a", null]})",
       std::unexpected("null, expected a string")},
      {"number inside ignore", R"({"ignore": [1]})",
       std::unexpected("integer `1`, expected a string")},
      {"list inside ignore", R"({"ignore": [["a"]]})",
       std::unexpected("sequence, expected a string")},
      {"switch as text", R"({"showObsidianFeatures": "yes"})",
       std::unexpected("string \"yes\", expected a boolean or null")},
      {"switch as number", R"({"permanentDeleteTasks": 0})",
       std::unexpected("integer `0`, expected a boolean or null")},
  };
  for (const Case& c : cases) {
    auto got = preferences_from_json(c.text);
    if (c.expected) {
      // ASSERT leaves the test on failure, so the value below is read only when there is one. It
      // also means that later rows don't run after such a failure.
      ASSERT_TRUE(got.has_value()) << c.name << ": " << got.error();
      EXPECT_EQ(*got, *c.expected) << c.name;
    } else {
      ASSERT_FALSE(got.has_value()) << c.name;
      // A fragment is enough, so most error rows don't have to spell out the line and column.
      EXPECT_NE(got.error().find(c.expected.error()), std::string::npos)
          << c.name << ": " << got.error();
    }
  }
}

TEST(PreferencesReader, TheDecodedArgumentFollowsTheSameRules) {
  // This entry point takes JSON that is already parsed, yet an unknown key is still skipped and a
  // null theme still refused.
  EXPECT_EQ(preferences_from_value(nlohmann::json::parse(R"({"theme":"light","x":1})"))->theme,
            "light");
  EXPECT_FALSE(preferences_from_value(nlohmann::json::parse(R"({"theme":null})")).has_value());
}

TEST_F(PreferencesFile, ABadFileFailsTheLoadWithTheReadersTextAndKeepsTheFile) {
  // Both values are the same on purpose: a repeated key is an error even when the two agree.
  const std::string text = "{\"theme\": \"dark\", \"theme\": \"dark\"}";
  testing::write_file(file, text);
  auto loaded = load_preferences(env);
  ASSERT_FALSE(loaded.has_value());
  EXPECT_TRUE(loaded.error().starts_with("Failed to parse preferences: duplicate field `theme`"))
      << loaded.error();
  // Cuts off the prefix to get the reader's own text. The checks below then show that both loaders
  // log exactly that text, without the test having to spell out the position.
  std::string reader_text =
      loaded.error().substr(std::string("Failed to parse preferences: ").size());
  EXPECT_TRUE(
      capture.contains(Level::error, kTarget, "Failed to parse preferences JSON: " + reader_text));
  // The same bad file gives no error here, only a warning in the log and an empty result.
  EXPECT_EQ(load_preferences_from_disk(env), std::nullopt);
  EXPECT_TRUE(
      capture.contains(Level::warn, kTarget, "Failed to parse preferences: " + reader_text));
  // Neither loader may repair, move or overwrite the file.
  EXPECT_EQ(testing::read_file(file), text);
}

TEST_F(PreferencesFile, FilesThatCannotBeReadGiveAClearErrorAndNeverHang) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string description;
  };
  const Case cases[] = {
      {"not UTF-8", [&] { testing::write_file(file, "{\"theme\": \"\xff\"}"); },
       "File is not valid UTF-8"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "Not a regular file"},
      {"over the size cap",
       [&] {
         // Grows the file to 11 MiB, which is 11,534,336 bytes and above the limit of 10,485,760,
         // without writing the content.
         testing::write_file(file, "");
         ASSERT_EQ(truncate(file.c_str(), 11 * 1024 * 1024), 0);
       },
       "File too large (more than 10485760 bytes)"},
  };
  for (const Case& c : cases) {
    // Creating a FIFO doesn't create its parent directories, so the data directory has to exist
    // first.
    std::filesystem::create_directories(dir);
    c.make();
    // Opening a FIFO that has no writer would normally block, so getting an answer at all is part
    // of the check.
    EXPECT_EQ(load_preferences(env),
              std::unexpected("Failed to read preferences file: " + c.description))
        << c.name;
    EXPECT_EQ(load_preferences_from_disk(env), std::nullopt) << c.name;
    // The warning names the path, which the returned error doesn't. Records from earlier rows are
    // still in the capture, but each row has its own description, so an old line can't satisfy a
    // later row.
    EXPECT_TRUE(
        capture.contains(Level::warn, kTarget,
                         "Failed to read preferences from " + file.string() + ": " + c.description))
        << c.name;
    // The next row needs the path free, as mkfifo fails on an existing name.
    std::filesystem::remove(file);
  }
}

TEST_F(PreferencesFile, ADirectoryWherePreferencesJsonShouldBe) {
  // Creates a directory with the file's own name, not just its parent.
  std::filesystem::create_directories(file);
  const std::string read_error = "Failed to read preferences file: Is a directory";
  EXPECT_EQ(load_preferences(env), std::unexpected(read_error));
  EXPECT_TRUE(capture.contains(Level::error, kTarget, read_error));

  EXPECT_EQ(load_preferences_from_disk(env), std::nullopt);
  EXPECT_TRUE(
      capture.contains(Level::warn, kTarget,
                       "Failed to read preferences from " + file.string() + ": Is a directory"));

  // The save gets as far as its last step: the temporary file is written, but a file can't be
  // renamed onto a directory.
  const std::string rename_error = "Failed to finalize preferences file: Is a directory";
  EXPECT_EQ(save_preferences(env, default_preferences()), std::unexpected(rename_error));
  EXPECT_TRUE(capture.contains(Level::error, kTarget, rename_error));
  EXPECT_FALSE(std::filesystem::exists(temp)) << "the temporary file must be removed";
  EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST_F(PreferencesFile, AReadOnlyDataDirectoryRefusesTheSaveAndKeepsTheOldFile) {
  ASSERT_TRUE(save_preferences(env, full_preferences()).has_value());
  // The child process runs as another user when the tests run as root: let it reach the folder.
  for (auto p = dir; p != tmp.path().parent_path(); p = p.parent_path()) {
    chmod(p.c_str(), 0755);
  }
  // The file becomes readable for the other user, while the directory loses its write permission.
  // This has to come after the loop, which sets the directory to 0755.
  chmod(file.c_str(), 0644);
  chmod(dir.c_str(), 0555);

  // Root would be let through in spite of the mode, so the save runs without privileges and
  // reports its outcome as text.
  std::string answer = testing::run_unprivileged([&] {
    auto saved = save_preferences(env, default_preferences());
    return saved ? std::string("saved") : saved.error();
  });
  EXPECT_EQ(answer, "Failed to write preferences file: Permission denied");
  EXPECT_FALSE(std::filesystem::exists(temp));
  // The save fails while creating the temporary file, before the real one is touched, so the
  // earlier content is still complete.
  EXPECT_EQ(testing::read_file(file), testing::golden("preferences_ignore.json"));

  std::string loaded = testing::run_unprivileged([&] {
    auto p = load_preferences(env);
    // The records are compared inside the call, since only a string comes back from it.
    return p && *p == full_preferences() ? std::string("loaded") : std::string("not loaded");
  });
  EXPECT_EQ(loaded, "loaded") << "a read-only directory still reads";
}

TEST_F(PreferencesFile, AnUnreadableFileKeepsItsBytesBesideTheSavedOne) {
  const std::filesystem::path kept = dir / "preferences.json.unreadable";
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The rows fail at different points: the syntax, the type of a value and the encoding. A file
  // that fails at any of them counts as unreadable and must be kept.
  const std::vector<Case> cases = {
      {"a stray comma", "{\n  \"theme\": \"dark\",,\n  \"tasksDir\": \"/home/u/Tasks\"\n}\n"},
      {"a value of the wrong type", R"({"theme": 5})"},
      {"not UTF-8", std::string("{\"theme\": \"\xff\"}")},
  };
  for (const Case& c : cases) {
    std::filesystem::create_directories(dir);
    testing::write_file(file, c.bytes);
    // Differs from the 0600 that a save gives its own file, so finding 0640 on the kept file shows
    // that the original mode went with it.
    chmod(file.c_str(), 0640);
    auto saved = save_preferences(env, default_preferences());
    ASSERT_TRUE(saved.has_value()) << c.name << ": " << saved.error();
    // On success a save returns an optional path: where the old file was kept, or nothing when
    // there was no need to keep it.
    EXPECT_EQ(*saved, kept) << c.name;
    EXPECT_EQ(testing::read_file(kept), c.bytes) << c.name;
    EXPECT_EQ(testing::mode_of(kept), 0640u) << c.name;
    EXPECT_EQ(testing::read_file(file), testing::golden("preferences_default.json")) << c.name;
    EXPECT_TRUE(capture.contains(
        Level::warn, kTarget, "Kept the unreadable preferences file as \"" + kept.string() + "\""))
        << c.name;
    // Now readable: the next save keeps nothing.
    auto again = save_preferences(env, full_preferences());
    ASSERT_TRUE(again.has_value()) << c.name;
    EXPECT_EQ(*again, std::nullopt) << c.name;
    // Also removes the kept file. Otherwise the next row would find that name taken and get a
    // numbered one.
    std::filesystem::remove_all(dir);
  }

  // An earlier kept file stays: the next one takes the next name.
  std::filesystem::create_directories(dir);
  testing::write_file(kept, "first");
  // Not valid JSON, so this file has to be kept too. As the first name is in use, it goes to the
  // name ending in ".1".
  testing::write_file(file, "second,");
  auto next = save_preferences(env, default_preferences());
  ASSERT_TRUE(next.has_value()) << next.error();
  EXPECT_EQ(*next, dir / "preferences.json.unreadable.1");
  // The earlier kept file must never be overwritten, since it may be the only copy of those
  // settings.
  EXPECT_EQ(testing::read_file(kept), "first");
  EXPECT_EQ(testing::read_file(dir / "preferences.json.unreadable.1"), "second,");
}

TEST_F(PreferencesFile, AnUnreadableFileIsCopiedWhereNoLinkCanBeMadeAndNeverLost) {
  testing::write_file(file, "{,}");
  // The child process runs as another user when the tests run as root: let it reach the folder.
  for (auto p = dir; p != tmp.path().parent_path(); p = p.parent_path()) {
    chmod(p.c_str(), 0755);
  }
  // Readable but not writable for the other user, who can therefore copy the bytes but doesn't own
  // the file.
  chmod(file.c_str(), 0644);
  // Write permission on the directory is what creating the copy and renaming the new file into
  // place both need.
  chmod(dir.c_str(), 0777);
  const std::filesystem::path kept = dir / "preferences.json.unreadable";
  // Neither the file's owner nor its writer: the kernel refuses the link (protected hard links),
  // and a copy keeps the bytes.
  std::string answer = testing::run_unprivileged([&] {
    auto saved = save_preferences(env, default_preferences());
    // On success this reads the kept path from the optional, so the answer tells where the bytes
    // went.
    return saved ? (*saved)->string() : saved.error();
  });
  EXPECT_EQ(answer, kept.string());
  EXPECT_EQ(testing::read_file(kept), "{,}");
  // Shows that a copy was made: a hard link would share the original's mode of 0644, while the
  // copy is private.
  EXPECT_EQ(testing::mode_of(kept), 0600u);

  // With nowhere to keep it, nothing replaces it.
  std::filesystem::remove(kept);
  // The save above left a readable file here, so the bad bytes are written again. The directory is
  // locked only after that.
  testing::write_file(file, "{,}");
  chmod(dir.c_str(), 0555);
  answer = testing::run_unprivileged([&] {
    auto saved = save_preferences(env, default_preferences());
    return saved ? std::string("saved") : saved.error();
  });
  // Keeping the old bytes comes before replacing them. When that fails, the whole save is given up
  // and the unreadable file stays where it was.
  EXPECT_EQ(answer, "Failed to keep the unreadable preferences file: Permission denied");
  EXPECT_EQ(testing::read_file(file), "{,}");
}

TEST_F(PreferencesFile, PathFailuresAreReportedWithTheirPrefixes) {
  // An environment without any home gives no path, and the reason follows the loader's own prefix.
  EXPECT_EQ(load_preferences(UserEnvironment{}),
            std::unexpected(std::string("Failed to get app data directory: unknown path")));
  // A regular file now has the directory's name, so the directory can't be created and the save
  // ends there.
  testing::write_file(dir, "a file in the directory's place");
  EXPECT_EQ(save_preferences(env, default_preferences()),
            std::unexpected(std::string("Failed to create app data directory: File exists")));
  EXPECT_EQ(load_preferences_from_disk(env), std::nullopt);
}

TEST_F(PreferencesFile, ConcurrentSavesNeverInterleave) {
  std::vector<AppPreferences> records;
  for (int i = 0; i < 8; ++i) {
    AppPreferences p = full_preferences();
    // The language and all 200 patterns carry the same number, so a file mixed from two saves
    // would match none of the records. The long list also makes each write larger.
    p.language = "lang-" + std::to_string(i);
    p.ignore = std::vector<std::string>(200, "pattern-" + std::to_string(i));
    records.push_back(p);
  }
  std::vector<std::string> failures;
  std::mutex failures_mutex;
  std::vector<std::thread> threads;
  for (const auto& record : records) {
    // The capture refers to an element of records, which no longer changes once the first thread
    // has started.
    threads.emplace_back([&] {
      // Eight threads with 20 rounds each make 160 saves to the same path, and every one of them
      // has to succeed.
      for (int round = 0; round < 20; ++round) {
        if (auto saved = save_preferences(env, record); !saved) {
          // The failures are collected under a lock and checked after the join, because the
          // threads share this vector.
          std::lock_guard lock(failures_mutex);
          failures.push_back(saved.error());
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // The streamed text is evaluated only when the check fails, and then the vector has a first
  // element.
  EXPECT_TRUE(failures.empty()) << failures.front();
  auto loaded = load_preferences(env);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // Which save comes last is open, so any of the records is right as long as it is complete.
  EXPECT_NE(std::find(records.begin(), records.end(), *loaded), records.end());
  EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST(Greet, AcceptsAtMostOneHundredCharacters) {
  log::Capture capture;
  std::string ascii(100, 'a');
  std::string multibyte;
  for (int i = 0; i < 100; ++i) {
    // In UTF-8 this letter takes two bytes, so the finished name has 100 characters but 200 bytes.
    // It is accepted only if the limit counts characters.
    multibyte += "é";
  }
  for (const std::string& name : {ascii, multibyte}) {
    auto greeting = greet(name);
    ASSERT_TRUE(greeting.has_value());
    EXPECT_TRUE(greeting->starts_with("Hello, " + name + "!"));
    EXPECT_TRUE(capture.contains(Level::info, kTarget, "Greeting user: " + name));
  }
  // One letter more makes 101 characters, the first length that is refused. The same text is
  // returned and logged as a warning.
  EXPECT_EQ(greet(multibyte + "é"),
            std::unexpected(std::string("Name too long (max 100 characters)")));
  EXPECT_TRUE(capture.contains(Level::warn, kTarget,
                               "Invalid greet input: Name too long (max 100 characters)"));
}

}  // namespace
}  // namespace quorla::commands
