/*
 * Runs file replacement and private directory creation against a real directory and judges them by
 * what is left on disk: content, mode, owner, inode and the list of names. Replacement is driven
 * through its hooks: `before_publish` lets a test act as another program that saves in between,
 * and the exchange seam counts exchanges or makes them fail. The umask, the file size limit, a
 * signal handler and the seam's variables are shared by the whole process, so a test that changes
 * one puts it back before its assertions can return early.
 */
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/exchange_seam.h"

namespace quorla::base {
namespace {

namespace fs = std::filesystem;

// Gives each test a fresh directory, removed afterwards with its content. Targets and temporary
// files both live below it, so a rename between them normally stays within one file system.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorla-base-XXXXXX").string();
    // `mkdtemp` writes the chosen name over the X's, so it needs the string's own buffer, and
    // `dir_` is taken from it only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void write(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static unsigned mode_of(const fs::path& path) {
    // `lstat` does not follow links, so for a link this would be the mode of the link itself. The
    // mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir_))
      found.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list. A temporary file left behind shows up here as an extra name.
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path dir_;
};

// A new target gets 0666 less the umask, so 0644 under 022 and 0600 under 077, or 0600 when
// private. An existing target's mode wins over both the umask and the requested mode: 0640 stays
// 0640 under umask 077, and 0644 stays 0644 even with `private_file`.
TEST_F(Files, NewFilesTakeTheirModeAndExistingOnesKeepTheirs) {
  struct Case {
    const char* name;
    NewFileMode mode;
    mode_t umask;
    std::optional<mode_t> existing;  // nothing: the target is new
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {"note under umask 022", NewFileMode::from_umask, 022, std::nullopt, 0644},
      {"note under umask 077", NewFileMode::from_umask, 077, std::nullopt, 0600},
      {"app data under umask 0", NewFileMode::private_file, 0, std::nullopt, 0600},
      {"private note", NewFileMode::from_umask, 022, 0600, 0600},
      {"group-readable note", NewFileMode::from_umask, 077, 0640, 0640},
      {"odd but chosen", NewFileMode::from_umask, 022, 0604, 0604},
      {"executable script", NewFileMode::from_umask, 022, 0755, 0755},
      {"app data the user opened up", NewFileMode::private_file, 022, 0644, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path target = dir_ / c.name;
    if (c.existing) {
      write(target, "old");
      // The mode a file is created with is cut by the test run's own umask, so the exact starting
      // mode is set by `chmod`.
      ASSERT_EQ(::chmod(target.c_str(), *c.existing), 0);
    }
    mode_t saved = ::umask(c.umask);
    auto replaced = replace_file(target, dir_ / "temp", "new", c.mode);
    ::umask(saved);
    ASSERT_TRUE(replaced.has_value()) << replaced.error().error;
    EXPECT_EQ(read(target), "new");
    EXPECT_EQ(mode_of(target), c.expected);
    EXPECT_FALSE(fs::exists(dir_ / "temp"));
  }
}

TEST_F(Files, ALeftoverTemporaryFileDoesNotLendItsMode) {
  write(dir_ / "temp", "stale");
  // A mode of 0666 on the leftover would show in the result if the old file were simply reused;
  // the target must end with 0600.
  ASSERT_EQ(::chmod((dir_ / "temp").c_str(), 0666), 0);
  ASSERT_TRUE(replace_file(dir_ / "prefs", dir_ / "temp", "{}", NewFileMode::private_file));
  EXPECT_EQ(mode_of(dir_ / "prefs"), 0600u);
  EXPECT_EQ(read(dir_ / "prefs"), "{}");
}

TEST_F(Files, TheOwnerAndGroupAreKeptWhereTheProcessMaySetThem) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  fs::path target = dir_ / "theirs.md";
  write(target, "old");
  ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  ASSERT_TRUE(replace_file(target, dir_ / "temp", "new", NewFileMode::from_umask));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(Files, FailuresBeforeTheRenameLeaveTheTargetAndNoTemporaryFile) {
  write(dir_ / "note.md", "old");
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // A write past the size limit raises SIGXFSZ, which by default ends the process. With the signal
  // ignored, the write fails with EFBIG instead, and the test can look at that error.
  auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Lowering just the soft limit lets an unprivileged process raise it again afterwards. The 4096
  // bytes written below cannot fit into 16.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto too_large = replace_file(dir_ / "note.md", dir_ / "temp", std::string(4096, 'x'),
                                NewFileMode::from_umask);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, saved_handler);
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error().stage, ReplaceFailure::Stage::write);
  EXPECT_EQ(too_large.error().error, EFBIG);
  EXPECT_EQ(read(dir_ / "note.md"), "old");

  // A file cannot be renamed onto a directory, so this failure comes after the temporary file was
  // written. An empty `cleanup_error` says that removing that file raised no error.
  fs::create_directory(dir_ / "taken");
  write(dir_ / "taken" / "inside", "x");
  auto onto_directory = replace_file(dir_ / "taken", dir_ / "temp", "new", NewFileMode::from_umask);
  ASSERT_FALSE(onto_directory.has_value());
  EXPECT_EQ(onto_directory.error().stage, ReplaceFailure::Stage::rename);
  EXPECT_FALSE(onto_directory.error().cleanup_error.has_value());

  // Here the temporary file's own directory is missing, so the failure already belongs to the
  // write stage.
  auto no_directory = replace_file(dir_ / "missing" / "note.md", dir_ / "missing" / "temp", "x",
                                   NewFileMode::private_file);
  ASSERT_FALSE(no_directory.has_value());
  EXPECT_EQ(no_directory.error().stage, ReplaceFailure::Stage::write);
  EXPECT_EQ(no_directory.error().error, ENOENT);

  // Checked once after the three failures: a `temp` left by one of them would be listed here.
  EXPECT_EQ(names(), (std::vector<std::string>{"note.md", "taken"}));
}

// Another program's change of the target between the read the new content was made from and
// its publish: the new content takes the target's place only while it still holds those bytes,
// whether the kernel exchanges the two names or the file system refuses that.
TEST_F(Files, ContentMadeFromTheTargetsBytesReplacesOnlyThoseBytes) {
  // What the other program does to the target just before the publish. The two rename kinds put a
  // new inode under the name; the two in-place kinds keep the inode and change its bytes.
  enum class Outside { none, same_bytes_by_rename, by_rename, in_place, grown_in_place, removed };
  struct Case {
    const char* name;
    Outside outside;
    bool published;
    const char* after;  // what the target holds; nothing: it is gone
  };
  const std::vector<Case> cases = {
      {"nothing in between", Outside::none, true, "new"},
      {"the same bytes saved again", Outside::same_bytes_by_rename, true, "new"},
      {"saved by rename", Outside::by_rename, false, "theirs"},
      {"written in place", Outside::in_place, false, "theirs"},
      {"grown in place", Outside::grown_in_place, false, "old and more"},
      {"removed", Outside::removed, false, nullptr},
  };
  const fs::path target = dir_ / "note.md";
  // Each of the six cases runs twice, once with the exchange working and once with it refused, and
  // must end the same both ways.
  for (const bool refused : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (refused ? ", exchange refused" : ", exchanged"));
      // Resets the target for each round, and makes it anew after a round that removed it.
      write(target, "old");
      ino_t theirs = 0;
      ReplaceOptions options;
      const std::string made_from = "old";
      options.made_from = made_from;
      // Plays the other program: it runs after `made_from` was fixed as "old" and before the new
      // content takes the name.
      options.before_publish = [&] {
        switch (c.outside) {
          case Outside::none:
            break;
          case Outside::same_bytes_by_rename:
          case Outside::by_rename:
            write(dir_ / "saving", c.outside == Outside::by_rename ? "theirs" : "old");
            fs::rename(dir_ / "saving", target);
            break;
          case Outside::in_place:
            write(target, "theirs");
            break;
          case Outside::grown_in_place:
            // The file still begins with "old", so a check of the first three bytes alone would
            // wrongly accept it.
            std::ofstream(target, std::ios::binary | std::ios::app) << " and more";
            break;
          case Outside::removed:
            fs::remove(target);
            break;
        }
        // Notes the inode the other program left behind, for the comparison after the call. It
        // stays 0 when the target was removed.
        struct stat info {};
        if (::stat(target.c_str(), &info) == 0)
          theirs = info.st_ino;
      };
      int exchanges = 0;
      testing::before_exchange = [&] { ++exchanges; };
      testing::refuse_exchanges = refused;
      auto replaced = replace_file(target, dir_ / "temp", "new", options);
      // The seam's variables outlive this test and the counter's lambda refers to a local, so both
      // are reset before an assertion can leave the function.
      testing::refuse_exchanges = false;
      testing::before_exchange = nullptr;
      // Proves that the round took the path it claims: with the seam refusing, the counter is
      // never reached, otherwise it is reached at least once.
      EXPECT_EQ(exchanges == 0, refused);
      if (c.published) {
        EXPECT_TRUE(replaced.has_value()) << replaced.error().error;
      } else {
        ASSERT_FALSE(replaced.has_value());
        EXPECT_EQ(replaced.error().stage, ReplaceFailure::Stage::target_changed);
      }
      if (c.after) {
        EXPECT_EQ(read(target), c.after);
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        if (!c.published) {
          // Equal content would also be true of a copy. The same inode shows that their own file
          // holds the name again, so a program that has it open still writes to the visible one.
          EXPECT_EQ(info.st_ino, theirs) << "their file itself is back in place";
        }
        EXPECT_EQ(names(), std::vector<std::string>{"note.md"});
      } else {
        EXPECT_TRUE(names().empty());
      }
    }
  }
}

// A note or a preferences file kept elsewhere and linked into place: the file it names gets the
// content, the link stays a link, and no file of that other folder is touched but the one named.
TEST_F(Files, ALinkToAFileIsWrittenThroughAndStays) {
  const fs::path elsewhere = dir_ / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path file = elsewhere / "note.md";
  write(file, "old");
  ::chmod(file.c_str(), 0640);
  // A fixed temporary name already taken there by a file of someone else's: left alone.
  write(elsewhere / "temp", "not ours");
  const fs::path link = dir_ / "note.md";
  // The link's text is relative and is resolved from the folder the link lies in, not from the
  // working directory.
  fs::create_symlink(fs::path("elsewhere") / "note.md", link);
  fs::create_symlink(link, dir_ / "again.md");  // a link to the link

  ReplaceOptions options;
  const std::string made_from = "old";
  options.made_from = made_from;
  // Two links are followed here, from `again.md` to `note.md` to the file in `elsewhere`. The
  // temporary name passed in is already taken in that folder.
  ASSERT_TRUE(replace_file(dir_ / "again.md", elsewhere / "temp", "new", options));
  EXPECT_TRUE(fs::is_symlink(dir_ / "again.md"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), fs::path("elsewhere") / "note.md");
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(mode_of(file), 0640u);
  EXPECT_EQ(read(elsewhere / "temp"), "not ours");
  std::vector<std::string> there;
  for (const auto& entry : fs::directory_iterator(elsewhere))
    there.push_back(entry.path().filename().string());
  std::sort(there.begin(), there.end());
  // The taken name kept its content, and nothing else was left next to the file.
  EXPECT_EQ(there, (std::vector<std::string>{"note.md", "temp"}));

  // Changed through the link since it was read: as with any note, theirs stays.
  write(file, "theirs");
  // The options still say "old" while the file now holds "theirs", so the comparison must look at
  // the file behind the link.
  auto refused = replace_file(link, dir_ / "temp", "newer", options);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().stage, ReplaceFailure::Stage::target_changed);
  EXPECT_EQ(read(file), "theirs");
  EXPECT_TRUE(fs::is_symlink(link));

  // A dangling link is replaced under its own name, as before; an exclusive write never
  // follows one, since the name is taken.
  fs::create_symlink(dir_ / "gone.md", dir_ / "dangling.md");
  ASSERT_TRUE(replace_file(dir_ / "dangling.md", dir_ / "temp", "made", ReplaceOptions{}));
  EXPECT_FALSE(fs::is_symlink(dir_ / "dangling.md"));
  EXPECT_EQ(read(dir_ / "dangling.md"), "made");
  ReplaceOptions exclusive;
  exclusive.exclusive = true;
  // The link's own name counts as taken, so the exclusive write fails with EEXIST and does not
  // reach the file behind it.
  auto taken = replace_file(link, dir_ / "temp", "other", exclusive);
  ASSERT_FALSE(taken.has_value());
  EXPECT_EQ(taken.error().error, EEXIST);
  EXPECT_EQ(read(file), "theirs");
}

// A program that saves twice in a row, the second time just after the first version was found
// in our way: its newest version ends in place, not the one before it.
TEST_F(Files, AVersionSavedWhileTheFirstIsPutBackStays) {
  const fs::path target = dir_ / "note.md";
  write(target, "old");
  // Saves as many editors do, by a rename over the target, so each version is a file of its own.
  auto save = [&](std::string_view text) {
    write(dir_ / "saving", text);
    fs::rename(dir_ / "saving", target);
  };
  int exchanges = 0;
  // The first exchange brings the new content in and finds "theirs" in the way; the second is the
  // one that puts it back. Saving just before the second hits the moment when a plain restore
  // would bury the later version.
  testing::before_exchange = [&] {
    if (++exchanges == 2)
      save("theirs, later");
  };
  ReplaceOptions options;
  const std::string made_from = "old";
  options.made_from = made_from;
  options.before_publish = [&] { save("theirs"); };
  auto replaced = replace_file(target, dir_ / "temp", "new", options);
  testing::before_exchange = nullptr;
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error().stage, ReplaceFailure::Stage::target_changed);
  EXPECT_EQ(exchanges, 2);
  EXPECT_EQ(read(target), "theirs, later");
  EXPECT_EQ(names(), std::vector<std::string>{"note.md"});
}

TEST_F(Files, PrivateDirectoriesAreMadeWithEveryMissingParent) {
  // With the umask at 0 nothing is masked out, so the 0700 found below must come from the function
  // itself.
  mode_t saved = ::umask(0);
  auto made = create_private_directories(dir_ / "a" / "b" / "c");
  ::umask(saved);
  ASSERT_TRUE(made.has_value()) << made.error();
  for (const fs::path& path : {dir_ / "a", dir_ / "a" / "b", dir_ / "a" / "b" / "c"})
    EXPECT_EQ(mode_of(path), 0700u) << path;

  // An existing directory is left as it is.
  fs::create_directory(dir_ / "open");
  ASSERT_EQ(::chmod((dir_ / "open").c_str(), 0755), 0);
  EXPECT_TRUE(create_private_directories(dir_ / "open").has_value());
  EXPECT_EQ(mode_of(dir_ / "open"), 0755u);

  // A file in the way, at the place itself or above it.
  write(dir_ / "plain", "");
  // For the path below the file, a bare `mkdir` would report ENOTDIR; the function is expected to
  // give EEXIST for both.
  for (const fs::path& path : {dir_ / "plain", dir_ / "plain" / "x"}) {
    auto made_there = create_private_directories(path);
    ASSERT_FALSE(made_there.has_value()) << path;
    EXPECT_EQ(made_there.error(), EEXIST) << path;
  }
}

}  // namespace
}  // namespace quorla::base
