/*
 * Pins down how a directory becomes a list of parsed entities: which names the listing accepts,
 * how ignore patterns and the file limit act, and which lines are logged on the way. The listing
 * tests put real files in a fresh TempDir, call list_entity_files and compare the paths, together
 * with the log records caught by a log::Capture where those matter. parse_files is driven by a
 * lambda on invented paths, while the scan tests run listing and readers together. Debug lines are
 * recorded only while a DebugLogging object is alive, so it has to exist before the call under
 * test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/log.h"
#include "src/vault/markdown_name.h"
#include "src/vault/reader.h"
#include "src/vault/scanner.h"
#include "tests/vault/test_support.h"

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;
using log::Level;

constexpr std::string_view kTarget = "quorla_desktop_lib::vault::scanner";

// Reduces paths to sorted file names, because a directory yields its entries in no fixed order and
// a direct comparison would depend on the file system.
std::vector<std::string> names_of(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  for (const auto& path : paths)
    names.push_back(fs::path(path).filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the captured order, so a test can check the sequence of lines. Records of other targets
// are dropped and cannot upset an exact comparison.
std::vector<std::string> messages(const log::Capture& capture) {
  std::vector<std::string> out;
  for (const auto& record : capture.records()) {
    if (record.target == kTarget)
      out.push_back(record.message);
  }
  return out;
}

TEST(ListEntityFiles, TakesOnlyRegularLowerCaseMarkdownFiles) {
  TempDir root;
  const fs::path dir = root.path() / "tasks";
  // A directory with a Markdown name shows that the kind of entry counts as well as the extension.
  fs::create_directories(dir / "sub.md");
  for (const char* name :
       {"a.md", ".hidden.md", "a.b.md", "Task.MD", ".md", "notes.txt", "notes.markdown", "README",
        ".tmp-0f5a9b52-9d3c-4f0e-8a44-1e2f3a4b5c6d", "md"}) {
    write_file(dir / name, "x");
  }
  // The target a.md is itself accepted, yet the link must not be listed: links are left out even
  // when they lead to a regular file. This name differs from Task.MD only in case, so the test
  // needs a case-sensitive file system.
  fs::create_symlink(dir / "a.md", dir / "task.md");
  fs::create_symlink(root.path() / "missing.md", dir / "dangling.md");
  // The listing does not descend, so this file must stay out although its name qualifies.
  write_file(dir / "sub.md" / "nested.md", "x");
  // The byte FF is never valid UTF-8. The file is still listed, but with U+FFFD (bytes EF BF BD)
  // in its place, so the returned text no longer names the file on disk.
  write_file(dir / "bad-\xFF.md", "x");

  const auto paths = list_entity_files(dir.string(), std::nullopt);
  EXPECT_EQ(names_of(paths),
            (std::vector<std::string>{".hidden.md", "a.b.md", "a.md", "bad-\xEF\xBF\xBD.md"}));
  for (const auto& path : paths)
    EXPECT_TRUE(path.starts_with(dir.string() + "/")) << path;
}

TEST(ListEntityFiles, JoinsTheDirectoryTextWithExactlyOneSlash) {
  TempDir root;
  write_file(root.path() / "a.md", "x");
  const std::string plain = root.path().string();
  // A slash is added only when the text does not already end in one: "/x" and "/x/" both give
  // "/x/a.md", while "/x//" gives "/x//a.md".
  EXPECT_EQ(list_entity_files(plain, std::nullopt), (std::vector<std::string>{plain + "/a.md"}));
  EXPECT_EQ(list_entity_files(plain + "/", std::nullopt),
            (std::vector<std::string>{plain + "/a.md"}));
  EXPECT_EQ(list_entity_files(plain + "//", std::nullopt),
            (std::vector<std::string>{plain + "//a.md"}))
      << "the directory text is kept as given";
}

TEST(ListEntityFiles, StopsAtTheFileLimitCountingOnlyAcceptedFiles) {
  // The warning depends on reaching 10000 accepted files, not on leaving some out: exactly 10000
  // warns although all are listed. The first case has 9999 + 50 = 10049 entries and stays silent,
  // so other files do not count towards the limit.
  const struct {
    std::size_t markdown;
    std::size_t others;
    std::size_t listed;
    bool warned;
  } cases[] = {
      {9999, 50, 9999, false},
      {10000, 0, 10000, true},
      {10005, 50, 10000, true},
  };
  for (const auto& c : cases) {
    TempDir root;
    for (std::size_t i = 0; i < c.markdown; ++i)
      write_file(root.path() / fmt::format("t{}.md", i), "");
    for (std::size_t i = 0; i < c.others; ++i)
      write_file(root.path() / fmt::format("o{}.txt", i), "");
    // A new capture for each case keeps the warning of one case from satisfying the next.
    log::Capture capture;
    const auto paths = list_entity_files(root.path().string(), std::nullopt);
    EXPECT_EQ(paths.size(), c.listed) << c.markdown;
    const std::string warning = fmt::format(
        "Directory {} contains 10000 or more files - processing limited to 10000 for safety",
        root.path().string());
    EXPECT_EQ(capture.contains(Level::warn, kTarget, warning), c.warned) << c.markdown;
    for (const auto& path : paths)
      EXPECT_TRUE(has_markdown_extension(path)) << path;
  }
}

TEST(ListEntityFiles, IgnorePatternsMatchFileNamesOnlyAndAreLogged) {
  TempDir root;
  for (const char* name : {"WIP-plan.md", "keep.md", "archive.md", "wip.txt"}) {
    write_file(root.path() / name, "x");
  }
  const std::string dir = root.path().string();
  DebugLogging debug;
  log::Capture capture;
  const auto paths = list_entity_files(dir, std::vector<std::string>{"wip*", "archive/*", "[x"});
  EXPECT_EQ(names_of(paths), (std::vector<std::string>{"archive.md", "keep.md"}));

  const auto lines = messages(capture);
  EXPECT_EQ(lines.front(), "Scanning directory: " + dir);
  EXPECT_TRUE(std::count(lines.begin(), lines.end(),
                         "Invalid ignore pattern '[x': unclosed character class; missing ']' "
                         "(skipping)") == 1);
  // The number is that of the patterns given, so the skipped "[x" is included.
  EXPECT_TRUE(capture.contains(Level::debug, kTarget, "Built ignore set with 3 patterns"));
  EXPECT_TRUE(capture.contains(Level::debug, kTarget,
                               "Ignoring file (matched pattern): " + dir + "/WIP-plan.md"));
  EXPECT_TRUE(capture.contains(Level::debug, kTarget,
                               "Ignoring file (matched pattern): " + dir + "/wip.txt"))
      << "ignored before the extension test";
  EXPECT_TRUE(capture.contains(Level::debug, kTarget, "Found 2 .md files to process in " + dir));
}

TEST(ListEntityFiles, EmptyPatternListBuildsAnEmptySetAndNoListLogsNothing) {
  TempDir root;
  write_file(root.path() / "a.md", "x");
  DebugLogging debug;
  {
    // Each block has its own capture, so the second one sees only the lines of the call without a
    // pattern list.
    log::Capture capture;
    EXPECT_EQ(list_entity_files(root.path().string(), std::vector<std::string>{}).size(), 1u);
    EXPECT_TRUE(capture.contains(Level::debug, kTarget, "Built ignore set with 0 patterns"));
  }
  {
    log::Capture capture;
    EXPECT_EQ(list_entity_files(root.path().string(), std::nullopt).size(), 1u);
    for (const auto& line : messages(capture))
      EXPECT_FALSE(line.contains("ignore")) << line;
  }
}

TEST(ListEntityFiles, MissingDirectoryOrFileGivesNothingAfterThePatternLines) {
  TempDir root;
  write_file(root.path() / "file.md", "x");
  DebugLogging debug;
  // The explicit length 3 keeps the NUL byte inside the third path. Without it the literal would
  // end at once and the path would be the existing root directory.
  for (const std::string& dir :
       {(root.path() / "missing").string(), (root.path() / "file.md").string(),
        root.path().string() + std::string("\0/x", 3)}) {
    log::Capture capture;
    EXPECT_TRUE(list_entity_files(dir, std::vector<std::string>{"a{"}).empty());
    // The whole sequence is compared: patterns are processed before the directory is checked, so a
    // bad pattern is reported even when there is nothing to scan.
    EXPECT_EQ(messages(capture),
              (std::vector<std::string>{
                  "Scanning directory: " + dir,
                  "Invalid ignore pattern 'a{': unclosed alternate group; missing '}' (skipping)",
                  "Built ignore set with 1 patterns",
                  "Directory does not exist or is not a directory: " + dir,
              }));
  }
}

TEST(ListEntityFiles, UnreadableDirectoryIsAWarningAndAnEmptyList) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir root;
  const fs::path dir = root.path() / "locked";
  fs::create_directories(dir);
  write_file(dir / "a.md", "x");
  // The directory still exists and can be recognised as one, so the scan gets past the existence
  // check and fails only when it reads the entries.
  fs::permissions(dir, fs::perms::none);
  log::Capture capture;
  EXPECT_TRUE(list_entity_files(dir.string(), std::nullopt).empty());
  EXPECT_TRUE(capture.contains(Level::warn, kTarget,
                               "Failed to read directory " + dir.string() + ": Permission denied"));
  // TempDir restores permissions on its root only. Without this line its clean-up could not enter
  // the locked directory and would leave it behind.
  fs::permissions(dir, fs::perms::owner_all);
}

TEST(ParseFiles, KeepsListingOrderAndLeavesOutFailuresWithAWarning) {
  std::vector<std::string> paths;
  for (int i = 0; i < 200; ++i)
    paths.push_back(fmt::format("/v/{}.md", i));
  log::Capture capture;
  const std::function<std::expected<int, std::string>(const std::string&)> parse =
      [](const std::string& path) -> std::expected<int, std::string> {
    // For "/v/10.md" the substring is "10.md" and stoi stops at the dot, giving 10. The file
    // itself is never opened.
    const int number = std::stoi(path.substr(3));
    // Fails for 3, 10, 17 and so on up to 199, which makes 29 failures and 171 results.
    if (number % 7 == 3)
      return std::unexpected("Parse error (" + path + "): broken");
    return number;
  };
  const std::vector<int> parsed = parse_files<int>("/v", paths, parse);
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i) {
    if (i % 7 != 3)
      expected.push_back(i);
  }
  // Compared without sorting, since the order of the input paths is part of what is promised.
  EXPECT_EQ(parsed, expected);
  // Counts the records of all targets and levels, so one extra log line would fail the test too.
  EXPECT_EQ(capture.records().size(), paths.size() - expected.size()) << "one warning per failure";
  EXPECT_TRUE(capture.contains(Level::warn, kTarget,
                               "Failed to parse file /v/3.md: Parse error (/v/3.md): broken"));
}

TEST(ScanDirectory, ParsesWhatTheListingAcceptsAndWarnsAboutTheRest) {
  TempDir root;
  const fs::path dir = root.path() / "tasks";
  fs::create_directories(dir / "sub.md");
  // The same valid text goes into files whose names should be rejected. If one of them were
  // listed, it would show up as a second "Good" title.
  const std::string good = "---\ntitle: Good\nstatus: ready\n---\nBody";
  write_file(dir / "good.md", good);
  write_file(dir / ".hidden.md", "---\ntitle: Hidden\nstatus: done\n---\n");
  write_file(dir / "Task.MD", good);
  write_file(dir / ".md", good);
  write_file(dir / "notes.txt", good);
  write_file(dir / "broken.md", "---\ntitle: [unclosed\nstatus: ready\n---\n");
  write_file(dir / "bad-\xFF.md", good);
  fs::create_symlink(dir / "good.md", dir / "task.md");

  log::Capture capture;
  // The trailing slash checks that the joined task paths contain no doubled one.
  const std::vector<Task> tasks = scan_directory(dir.string() + "/", std::nullopt);
  std::vector<std::string> titles;
  for (const Task& task : tasks) {
    titles.push_back(task.title);
    EXPECT_EQ(task.id, entity_id_from_path(task.path));
    EXPECT_TRUE(task.path.starts_with(dir.string() + "/") && !task.path.contains("//"))
        << task.path;
  }
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Good", "Hidden"}));

  const std::string broken = (dir / "broken.md").string();
  // The listing replaced the invalid byte, and no file has the resulting name. Reading therefore
  // fails with "File not found" although the text on disk is good.
  const std::string renamed = dir.string() + "/bad-\xEF\xBF\xBD.md";
  std::vector<std::string> warnings;
  for (const auto& record : capture.records()) {
    if (record.level == Level::warn)
      warnings.push_back(record.message);
  }
  std::sort(warnings.begin(), warnings.end());
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Failed to parse file " + renamed + ": File not found: " + renamed,
                          "Failed to parse file " + broken + ": Parse error (" + broken +
                              "): Failed to parse frontmatter",
                      }));
}

TEST(ScanDirectory, EachKindUsesItsOwnReader) {
  TempDir root;
  // Of the three kinds only a project accepts this status, so one file is enough to tell the
  // readers apart.
  write_file(root.path() / "p.md", "---\ntitle: P\nstatus: planning\n---\n");
  const std::string dir = root.path().string();
  log::Capture capture;
  EXPECT_TRUE(scan_directory(dir, std::nullopt).empty()) << "planning is no task status";
  const auto projects = scan_projects_directory(dir, std::nullopt);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].status, ProjectStatus::Planning);
  const auto areas = scan_areas_directory(dir, std::nullopt);
  EXPECT_TRUE(areas.empty()) << "planning is no area status";
  EXPECT_TRUE(scan_areas_directory(dir + "/missing", std::nullopt).empty());
}

}  // namespace
}  // namespace quorla::vault
