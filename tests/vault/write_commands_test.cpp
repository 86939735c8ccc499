/*
 * Runs the vault's create, update and delete commands against real files in a temporary directory
 * and compares the resulting bytes, errors, log lines and cached records. A fixture sets up a
 * fresh vault for each test. The tests then either act through the commands or change files
 * directly, as another program would. Beyond return values, they check the record of own writes
 * that tells a watcher which changes are echoes. Hooks passed to the commands let a test write a
 * file just before the publish. The process-wide switches (umask, refused exchanges, failing
 * directory flushes) must be put back before the next test.
 */
#include "src/vault/write_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>

#include "base/log.h"
#include "src/vault/body_base.h"
#include "src/vault/reader.h"
#include "tests/base/exchange_seam.h"
#include "tests/vault/test_support.h"
#include "tests/vault/writer_support.h"

namespace quorla::vault {

// While set, this test program's fsync fails with EIO for directories: the one failure that
// comes after the rename, with the new content in place.
std::atomic<bool> fail_directory_flushes{false};

namespace {

namespace fs = std::filesystem;
using log::Level;
using namespace std::chrono_literals;

// Log target that the captured command messages are matched against. A message logged under
// another target would not satisfy these checks.
constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

// Accepts each event and reports success, so no command in these tests fails because of event
// delivery.
class NullSink : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

// A trash that records what it was asked to do and whether the path was known as being written.
class FakeTrash : public Trash {
 public:
  explicit FakeTrash(const VaultManager& manager) : manager_(manager) {}
  std::expected<void, std::string> move_to_trash(const std::string& path) override {
    // Asked before the file goes, because this shows whether the delete had already marked the
    // path as being written when it called the trash.
    writing_during_call = own_writes_of(manager_)->is_writing(path);
    // Recorded ahead of the failure check, so a refused move counts as well. One failed and one
    // successful delete of the same task leave its path here twice.
    paths.push_back(path);
    if (failure) {
      return std::unexpected(*failure);
    }
    // Really removes the file, so the disk afterwards looks as it would after a successful move to
    // a trash outside the vault.
    fs::remove(path);
    return {};
  }
  std::vector<std::string> paths;
  // While set, a move fails with this text and leaves the file alone. Resetting it makes the next
  // move succeed.
  std::optional<std::string> failure;
  // Holds the answer from the latest call only, since each call overwrites it.
  bool writing_during_call = false;

 private:
  // A reference, not a copy: the manager has to outlive this trash.
  const VaultManager& manager_;
};

// Gives each test its own temporary root with three entity folders and an initialised manager over
// them. Tests look at three places that have to agree: the files on disk, the manager's cached
// records and its record of own writes.
class WriteCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Open to the unprivileged user some tests switch to.
    fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read |
                                      fs::perms::others_exec);
    for (const fs::path& dir : {tasks_, projects_, areas_}) {
      fs::create_directories(dir);
    }
    // A fatal failure here makes the test framework skip the test body, so no test runs against a
    // vault that failed to start.
    ASSERT_TRUE(init_vault_manager(manager_,
                                   {tasks_.string(), projects_.string(), areas_.string(), {}},
                                   std::make_shared<NullSink>()));
  }

  // Whether the watcher would take a change of `path` now for the echo of an own write.
  bool own_echo(const std::string& path) const {
    return own_writes_of(manager_)->is_echo(path, 0ms);
  }
  // For commands that failed or had nothing to write. A path left marked as being written, or
  // remembered as an own write, could hide a later change from outside.
  void expect_nothing_recorded(const std::string& path) const {
    EXPECT_FALSE(own_writes_of(manager_)->is_writing(path));
    EXPECT_FALSE(own_echo(path));
  }
  // Lists whatever lies in the folder, leftover temporary files included. Directory order is
  // unspecified, hence the sort. It compares bytes, so "untitled-1.md" comes before "untitled.md"
  // because '-' (0x2D) is less than '.' (0x2E).
  std::vector<std::string> task_files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tasks_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<Task> cached_tasks() const {
    auto tasks = list_tasks(manager_);
    EXPECT_TRUE(tasks.has_value());
    // After a failed listing the test goes on with an empty list instead of reading a value that
    // is not there.
    return tasks.value_or(std::vector<Task>{});
  }
  Task create(CreateTaskOptions options) {
    auto task = create_task(manager_, options, fixed_clock());
    // The framework evaluates the streamed message only when the check fails, so error() is not
    // called on a result that holds a value.
    EXPECT_TRUE(task.has_value()) << vault_error_display(task.error());
    return task.value_or(Task{});
  }
  // A task file written behind the vault's back, then picked up by a refresh.
  Task existing_task(std::string_view name, std::string_view text) {
    write_file(tasks_ / name, text);
    // The refresh is what brings the file into the cache. Without it the lookup by id below would
    // not find the task.
    EXPECT_TRUE(refresh_vault(manager_));
    // The id follows from the path alone, so the test can look the task up without searching the
    // list for it.
    auto task = get_task(manager_, entity_id_from_path((tasks_ / name).string()));
    EXPECT_TRUE(task.has_value());
    return task.value_or(Task{});
  }

  // Must stay the first member: the folder paths below are initialised from it in declaration
  // order. Destruction runs in reverse, so the directory also outlasts the manager that works in
  // it.
  TempDir root_;
  fs::path tasks_ = root_.path() / "tasks";
  fs::path projects_ = root_.path() / "projects";
  fs::path areas_ = root_.path() / "areas";
  VaultManager manager_;
  DebugLogging debug_logging_;
  log::Capture capture_;
};

// Fixes the exact bytes of a new task file: key order, both timestamps from the fixed clock, and
// the project as a quoted link. The quotes matter because a bare [[Groceries]] is a nested list in
// YAML.
TEST_F(WriteCommands, CreateTaskWritesTheExampleFileAndKeepsItsIdAcrossARefresh) {
  CreateTaskOptions options;
  options.title = "Buy milk";
  options.project_id = "Groceries";
  options.due = "2024-01-20";
  Task task = create(options);

  const fs::path path = tasks_ / "buy-milk.md";
  EXPECT_EQ(read_file(path),
            "---\n"
            "title: Buy milk\n"
            "status: inbox\n"
            "created-at: 2024-01-15T10:30:00Z\n"
            "updated-at: 2024-01-15T10:30:00Z\n"
            "projects:\n"
            "- '[[Groceries]]'\n"
            "due: 2024-01-20\n"
            "---\n");
  EXPECT_EQ(task.path, path.string());
  EXPECT_EQ(task.id, entity_id_from_path(path.string()));
  EXPECT_EQ(task.title, "Buy milk");
  EXPECT_EQ(task.project, "[[Groceries]]");
  EXPECT_EQ(task.due, "2024-01-20");
  EXPECT_EQ(task.body, "");
  EXPECT_EQ(get_task(manager_, task.id), task);
  EXPECT_TRUE(capture_.contains(Level::debug, kTarget, "Creating task: Buy milk"));
  EXPECT_TRUE(capture_.contains(Level::info, kTarget, "Task created: " + task.id));
  EXPECT_TRUE(own_echo(task.path)) << "the new file is known as written here";

  // Reading the folder again has to give the same record that the create returned, id included.
  // Otherwise a task would seem to change at the first refresh after it was made.
  ASSERT_TRUE(refresh_vault(manager_));
  std::vector<Task> after = cached_tasks();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0], task);
}

// A missing title is written as '' because an empty YAML value would read back as null. The file
// name falls back to "untitled", and the second such task gets the suffix -1 instead of replacing
// the first.
TEST_F(WriteCommands, CreateTaskWithNoOptionsIsUntitledAndSameTitlesGetFreeNames) {
  Task first = create({});
  EXPECT_EQ(read_file(tasks_ / "untitled.md"),
            "---\ntitle: ''\nstatus: inbox\ncreated-at: 2024-01-15T10:30:00Z\n"
            "updated-at: 2024-01-15T10:30:00Z\n---\n");
  EXPECT_EQ(first.title, "");
  EXPECT_EQ(first.status, TaskStatus::Inbox);
  EXPECT_EQ(first.created_at, first.updated_at);
  EXPECT_TRUE(capture_.contains(Level::debug, kTarget, "Creating task: (untitled)"));

  Task second = create({});
  EXPECT_EQ(second.path, (tasks_ / "untitled-1.md").string());
  EXPECT_EQ(task_files(), (std::vector<std::string>{"untitled-1.md", "untitled.md"}));
  EXPECT_EQ(cached_tasks().size(), 2u);
}

// The three spellings of the project (plain, padded with spaces, already a link) have to end in
// the same single link.
TEST_F(WriteCommands, CreateTaskWritesEveryGivenOptionAndNoCompletedAt) {
  for (std::string_view project : {"Groceries", "  Groceries ", "[[Groceries]]"}) {
    CreateTaskOptions options;
    options.title = "Done already";
    options.status = TaskStatus::Done;
    options.project_id = std::string(project);
    options.area_id = "Home";
    options.scheduled = "2024-01-19";
    // An empty string counts as a given value on create and is written as ''. On update, an empty
    // project or description removes its key instead.
    options.due = "";
    options.defer_until = "2024-01-18";
    Task task = create(options);
    // The title repeats in each round, so the file is read through the path the create returned,
    // not under a fixed name.
    EXPECT_EQ(read_file(task.path),
              "---\ntitle: Done already\nstatus: done\ncreated-at: 2024-01-15T10:30:00Z\n"
              "updated-at: 2024-01-15T10:30:00Z\nprojects:\n- '[[Groceries]]'\narea: '[[Home]]'\n"
              "due: ''\nscheduled: 2024-01-19\ndefer-until: 2024-01-18\n---\n")
        << project;
    EXPECT_EQ(task.project, "[[Groceries]]");
    EXPECT_EQ(task.due, "");
    // Creating a task as done sets no completion time. In these tests completed-at appears when an
    // update changes the status to done.
    EXPECT_FALSE(task.completed_at.has_value());
  }
}

TEST_F(WriteCommands, AwkwardTitlesCreateAndReadBack) {
  // Titles that break if written unquoted or used directly as a file name. NaN, True, null, 0x1F
  // and 2024 are other types in YAML, "a: b" and "- list" are syntax, the bell is a control
  // character, and 300 letters exceed the usual limit of 255 bytes for a file name.
  const std::vector<std::string> titles = {
      "NaN",
      "True",
      "null",
      "NULL",
      "inf",
      "0x1F",
      "2024",
      "a: b",
      "# heading",
      "'quoted'",
      "\"double\"",
      "line\nbreak",
      "ends with break\n",
      "tab\there",
      "bell\x07",
      "🎉 party",
      "[[Work]]",
      "- list",
      std::string(300, 'x'),
  };
  for (const std::string& title : titles) {
    CreateTaskOptions options;
    options.title = title;
    auto task = create_task(manager_, options, fixed_clock());
    ASSERT_TRUE(task.has_value()) << title << ": " << vault_error_display(task.error());
    EXPECT_EQ(task->title, title);
    // A separate parse from disk, so the title is checked against the file itself and not just
    // against the record the create handed back.
    auto again = parse_task_file(task->path);
    ASSERT_TRUE(again.has_value()) << title;
    EXPECT_EQ(again->title, title);
  }
  // One entry per title: those that differ only in case, such as null and NULL, have not replaced
  // one another.
  EXPECT_EQ(cached_tasks().size(), titles.size());
}

// Unlike a task, a project made from a title alone gets no status and no timestamps. The fuller
// case fixes the key order, and the quotes around a description whose ": " would otherwise start a
// nested mapping.
TEST_F(WriteCommands, CreateProjectWritesOnlyTheGivenKeysInOrder) {
  CreateProjectOptions minimal;
  minimal.title = "Home move";
  auto project = create_project(manager_, minimal);
  ASSERT_TRUE(project.has_value());
  EXPECT_EQ(read_file(projects_ / "home-move.md"), "---\ntitle: Home move\n---\n");
  EXPECT_FALSE(project->status.has_value());
  EXPECT_TRUE(capture_.contains(Level::debug, kTarget, "Creating project: Home move"));
  EXPECT_TRUE(capture_.contains(Level::info, kTarget, "Project created: " + project->id));

  CreateProjectOptions full;
  full.title = "Launch";
  full.status = ProjectStatus::InProgress;
  full.area_id = "Work";
  full.description = "Ship it: soon";
  full.start_date = "2024-01-01";
  full.end_date = "2024-03-01";
  auto launched = create_project(manager_, full);
  ASSERT_TRUE(launched.has_value());
  EXPECT_EQ(read_file(projects_ / "launch.md"),
            "---\ntitle: Launch\nstatus: in-progress\narea: '[[Work]]'\n"
            "description: 'Ship it: soon'\nstart-date: 2024-01-01\nend-date: 2024-03-01\n---\n");
  EXPECT_EQ(get_project(manager_, launched->id), launched);
}

// The missing configuration is reported before anything else, even before the debug line that
// starts a command. That is why the number of log records must not change.
TEST_F(WriteCommands, NothingRunsBeforeTheVaultIsInitialised) {
  VaultManager empty;
  const size_t logged = capture_.records().size();
  const VaultError expected = not_configured_error("Vault not initialized");
  EXPECT_EQ(create_task(empty, {}).error(), expected);
  EXPECT_EQ(create_project(empty, {"P"}).error(), expected);
  EXPECT_EQ(update_task(empty, {"id"}).error(), expected);
  EXPECT_EQ(update_project(empty, {"id"}).error(), expected);
  EXPECT_EQ(delete_task(empty, "id", true).error(), expected);
  EXPECT_EQ(capture_.records().size(), logged);
  EXPECT_TRUE(task_files().empty());
}

TEST_F(WriteCommands, FailedWriteLeavesNoFileNoCacheEntryAndClearsTheFlag) {
  // Leaves the folder listable but not writable, so the create fails when it makes its temporary
  // file, before the final name exists.
  fs::permissions(tasks_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  std::expected<Task, VaultError> task;
  {
    // Permission bits do not stop root, so the write has to run as the unprivileged user. The
    // scope ends before the permissions are restored.
    UnprivilegedScope unprivileged;
    CreateTaskOptions options;
    options.title = "Nope";
    task = create_task(manager_, options, fixed_clock());
  }
  fs::permissions(tasks_, fs::perms::owner_all);
  ASSERT_FALSE(task.has_value());
  // The error carries the final path chosen for the task, although the step that failed was
  // writing the temporary file.
  EXPECT_EQ(task.error(),
            VaultError(VaultError::WriteError{(tasks_ / "nope.md").string(),
                                              "Failed to write temp file: Permission denied"}));
  EXPECT_TRUE(task_files().empty());
  EXPECT_TRUE(cached_tasks().empty());
  expect_nothing_recorded((tasks_ / "nope.md").string());
}

TEST_F(WriteCommands, NewFileThatDoesNotReadBackIsRemoved) {
  // The unprivileged user needs write access to the folder: here the write itself must succeed and
  // only the reading back fail.
  fs::permissions(tasks_, fs::perms::all);
  std::expected<Task, VaultError> task;
  {
    UnprivilegedScope unprivileged;
    // New files come out write-only, so the read-back fails.
    mode_t saved = umask(0577);
    CreateTaskOptions options;
    options.title = "Unreadable";
    // Under this umask a file requested with mode 0666 comes out as 0666 & ~0577 = 0200, which its
    // owner can write but not open for reading.
    task = create_task(manager_, options, fixed_clock());
    // The umask belongs to the whole process, so it goes back at once, before other files are
    // made.
    umask(saved);
  }
  ASSERT_FALSE(task.has_value());
  EXPECT_EQ(task.error().kind(), VaultError::Kind::ReadError);
  EXPECT_TRUE(task_files().empty());
  EXPECT_TRUE(cached_tasks().empty());
  // Unlike a write that failed before the file appeared, this one did show up and vanish again, so
  // the watcher needs to know both changes as ours.
  EXPECT_TRUE(own_echo((tasks_ / "unreadable.md").string())) << "removed again by us";
}

// Covers a full update in one go. Changed keys keep their place, untouched ones keep their
// spelling (tags stays [home]), new keys go to the end, and the two timestamps come last.
TEST_F(WriteCommands, UpdateTaskWithFieldsAndBodyReplacesTheFileAndTheCacheEntry) {
  Task task = existing_task("chores.md",
                            "---\ntitle: Chores\nstatus: ready\nprojects:\n- '[[Old]]'\n"
                            "tags: [home]\n---\nOld body\n");
  TaskUpdate update;
  update.id = task.id;
  update.title = "Chores, renamed";
  update.status = TaskStatus::Done;
  // An empty string removes the projects key. Leaving the member unset would keep it.
  update.project = "";
  update.area = "Home";
  update.due = "2024-02-01";
  update.body = "New body\nsecond line";
  auto updated = update_task(manager_, update, fixed_clock());
  ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
  EXPECT_EQ(read_file(task.path),
            "---\ntitle: Chores, renamed\nstatus: done\ntags: [home]\narea: '[[Home]]'\n"
            "due: 2024-02-01\nupdated-at: 2024-01-15T10:30:00Z\n"
            "completed-at: 2024-01-15T10:30:00Z\n---\nNew body\nsecond line\n")
      << "the old body's final line ending stays";
  EXPECT_EQ(updated->id, task.id);
  EXPECT_EQ(updated->path, task.path);
  EXPECT_EQ(updated->completed_at, "2024-01-15T10:30:00Z");
  EXPECT_FALSE(updated->project.has_value());
  // The cache entry has to equal the returned record, so a reader of the cache sees the update
  // without a refresh.
  EXPECT_EQ(get_task(manager_, task.id), updated);
  EXPECT_TRUE(capture_.contains(Level::debug, kTarget, "Updating task: " + task.id));
  EXPECT_TRUE(capture_.contains(Level::info, kTarget, "Task updated: " + task.id));
  EXPECT_TRUE(own_echo(task.path));
}

// An update that names just the id succeeds and is logged, yet leaves the file and the own-write
// record untouched. A change of the body alone is written without moving updated-at.
TEST_F(WriteCommands, UpdateWithOnlyTheIdWritesNothingAndBodyOnlyKeepsUpdatedAt) {
  const std::string text =
      "---\ntitle: T\nstatus: inbox\nupdated-at: 2020-01-01T00:00:00Z\n---\nBody";
  Task task = existing_task("t.md", text);
  auto same = update_task(manager_, {task.id}, fixed_clock());
  ASSERT_TRUE(same.has_value());
  EXPECT_EQ(read_file(task.path), text);
  EXPECT_TRUE(capture_.contains(Level::info, kTarget, "Task updated: " + task.id));
  expect_nothing_recorded(task.path);

  TaskUpdate body_only;
  body_only.id = task.id;
  body_only.body = "";
  auto emptied = update_task(manager_, body_only, fixed_clock());
  ASSERT_TRUE(emptied.has_value());
  EXPECT_EQ(read_file(task.path),
            "---\ntitle: T\nstatus: inbox\nupdated-at: 2020-01-01T00:00:00Z\n---\n");
  EXPECT_EQ(emptied->body, "");

  body_only.body = std::string(10000, 'b') + "\n\n# Heading \"quoted\" 🎉\n";
  auto long_body = update_task(manager_, body_only, fixed_clock());
  ASSERT_TRUE(long_body.has_value());
  // The reader leaves out one final line break, so the returned body is the text sent, less its
  // last "\n". The blank line, quotes and emoji inside come through unchanged.
  EXPECT_EQ(long_body->body, std::string(10000, 'b') + "\n\n# Heading \"quoted\" 🎉");
}

// Fields and a body together give the bytes that a field update followed by a body rewrite gave,
// in one write.
TEST_F(WriteCommands, FieldsAndBodyTogetherWriteWhatTwoStepsWrote) {
  // Spellings that would be lost if the front matter were parsed and written out afresh: 1.50 and
  // 1e3 as numbers, a custom tag, a block scalar, an explicit "?" key, the keys 1 and '2', and a
  // key without a value.
  const std::vector<std::string> front_matters = {
      "title: T\nstatus: ready\n",
      "title: T\nstatus: ready\nratio: 1.50\nbig: 1e3\nodd: !custom {a: [1, ~]}\n",
      "title: T\nstatus: ready\nnotes: |\n  two\n  lines\n\n? very long key\n: v\n",
      "title: T\nstatus: ready\n1: one\n'2': two\nempty:\ntags: [a, 'b c']\n",
  };
  int n = 0;
  for (const std::string& yaml : front_matters) {
    SCOPED_TRACE(yaml);
    const std::string name = "two-steps-" + std::to_string(n++) + ".md";
    Task task = existing_task(name, "---\n" + yaml + "---\nold body\n");
    const std::vector<FieldUpdate> fields = {
        {"title", "New title"}, {"status", "done"}, {"area", "Home"}};
    // The earlier two steps, on a copy.
    const fs::path copy = root_.path() / name;
    write_file(copy, read_file(task.path));
    // Fields first and the body second: the combined update has to match the bytes of this order.
    ASSERT_TRUE(update_frontmatter_fields(copy.string(), fields, fixed_clock()));
    ASSERT_TRUE(rewrite_entity_file(copy.string(), {}, std::string("new\nbody"), fixed_clock()));
    const std::string two_steps = read_file(copy);

    TaskUpdate update;
    update.id = task.id;
    update.title = "New title";
    update.status = TaskStatus::Done;
    update.area = "Home";
    update.body = "new\nbody";
    ASSERT_TRUE(update_task(manager_, update, fixed_clock()));
    EXPECT_EQ(read_file(task.path), two_steps);
  }
}

// An update that sets no body leaves the bytes after the closing line as they are; the record's
// body is still the reader's text.
TEST_F(WriteCommands, KeyOnlyUpdatesKeepTheBodyBytes) {
  // Pairs the raw bytes below the closing line, which an update without a body has to preserve,
  // with the text the reader makes of them.
  struct Case {
    std::string name;
    std::string body_bytes;
    std::string body;
  };
  // The reader drops blank lines at the start and one line break at the end, and turns CRLF into
  // LF. So "\r\nOne\r\nTwo\r\n\r\n" reads as "One\nTwo\n". A first line holding spaces is not
  // dropped: "  \n\n" reads as "  \n". Later hyphen lines belong to the body.
  const std::vector<Case> cases = {
      {"final line break", "Body\n", "Body"},
      {"no final line break", "Body", "Body"},
      {"leading blank lines", "\n\nBody\n", "Body"},
      {"several trailing line breaks", "Body\n\n\n", "Body\n\n"},
      {"line feeds with carriage returns", "\r\nOne\r\nTwo\r\n\r\n", "One\nTwo\n"},
      {"blank lines only", "  \n\n", "  \n"},
      {"a line of hyphens", "a\n---\nb\n", "a\n---\nb"},
      {"empty", "", ""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "keep-" + std::to_string(n++) + ".md";
    // The front matter uses CRLF whatever the body uses, so several cases mix both endings, and
    // neither part may take on the other's.
    Task task = existing_task(name, "---\r\ntitle: T\r\nstatus: inbox\r\n---\r\n" + c.body_bytes);
    // Repeated because a line break gained or lost in each update could pass once but adds up over
    // rounds. Title and status change each time, so there is something to write.
    for (int round = 0; round < 3; ++round) {
      TaskUpdate update;
      update.id = task.id;
      update.title = "T" + std::to_string(round);
      update.status = round % 2 == 0 ? TaskStatus::Done : TaskStatus::Inbox;
      auto updated = update_task(manager_, update, fixed_clock());
      ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
      EXPECT_EQ(updated->body, c.body);
      std::string text = read_file(task.path);
      // The changed title line keeps the CRLF of the file it is in.
      EXPECT_TRUE(text.starts_with("---\r\ntitle: T" + std::to_string(round) + "\r\n")) << text;
      EXPECT_EQ(body_bytes(text), c.body_bytes) << "round " << round;
    }
  }

  // Without front matter the whole text is kept below the new one.
  const std::string plain = "\r\nPlain notes\r\n\r\n";
  Task plain_task = existing_task("plain.md", "---\ntitle: P\nstatus: inbox\n---\n");
  // Overwritten after the scan: the task had to be valid to get into the cache, and only then does
  // its file lose the front matter.
  write_file(plain_task.path, plain);
  TaskUpdate update;
  update.id = plain_task.id;
  // Both title and status are given, so the new front matter forms a valid task. With a status
  // alone, a file without front matter is refused, as RefusedUpdatesWriteNothing shows.
  update.title = "P";
  update.status = TaskStatus::Ready;
  auto updated = update_task(manager_, update, fixed_clock());
  ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
  EXPECT_EQ(read_file(plain_task.path),
            "---\ntitle: P\nstatus: ready\nupdated-at: 2024-01-15T10:30:00Z\n---\n" + plain);
}

// An edit of a note the user made private keeps it private, and keeps its owner.
TEST_F(WriteCommands, UpdatesKeepTheFilesModeAndOwner) {
  Task task = existing_task("private.md", "---\ntitle: Secret\nstatus: inbox\n---\nPIN\n");
  ASSERT_EQ(::chmod(task.path.c_str(), 0600), 0);
  // Giving a file to another user takes root, so the owner is checked only when the tests run as
  // root. The mode is checked either way.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(task.path.c_str(), 65534, 65534), 0);
  }
  TaskUpdate update;
  update.id = task.id;
  update.status = TaskStatus::Done;
  ASSERT_TRUE(update_task(manager_, update, fixed_clock()));
  // Cleared so that the second update carries nothing but a body. A change of fields and a change
  // of the body must each keep mode and owner.
  update.status = std::nullopt;
  update.body = "PIN 1234";
  ASSERT_TRUE(update_task(manager_, update, fixed_clock()));
  struct stat info {};
  ASSERT_EQ(::stat(task.path.c_str(), &info), 0);
  // The mask 07777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }

  // Shows that the mode is taken from the file at each update: after a change to 0640, the next
  // write keeps 0640 and does not return to 0600.
  ASSERT_EQ(::chmod(task.path.c_str(), 0640), 0);
  update.body = "PIN 5678";
  ASSERT_TRUE(update_task(manager_, update, fixed_clock()));
  ASSERT_EQ(::stat(task.path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new file is as the umask makes it.
  mode_t saved = ::umask(027);
  Task created = create({.title = "Fresh"});
  ::umask(saved);
  ASSERT_EQ(::stat(created.path.c_str(), &info), 0);
  // Without an older file to follow, the mode is the default less the umask: 0666 & ~027 = 0640.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// What a process watching the tasks directory got from the temporary files of the writes.
struct Snooped {
  int created = 0;   // temporary files it saw appear
  int opened = 0;    // of those, the ones it could open as another user
  int revealed = 0;  // of those, the ones whose content it read the secret from
};

// Watches `dir` in a child process that opens every file the moment it appears, as another user
// (uid 65534 when running as root; otherwise it counts only files whose mode let others read
// when it opened them), keeps the descriptors, and reads them once `stop` closes. Only system
// calls and buffers on the stack: the child of a threaded process.
class Snooper {
 public:
  // Starts the child and returns once it is watching. Three pipes join the two processes: one
  // whose closing tells the child to stop, one for the counts, and one for the ready signal.
  Snooper(const fs::path& dir, std::string_view secret) {
    int to_child[2];
    int from_child[2];
    EXPECT_EQ(::pipe(to_child), 0);
    EXPECT_EQ(::pipe(from_child), 0);
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    child_ = ::fork();
    if (child_ == 0) {
      ::close(to_child[1]);
      ::close(from_child[0]);
      ::close(ready[0]);
      // Does not return, so the child never runs on into the parent's part of the constructor or
      // the rest of the test.
      run(dir.c_str(), secret, to_child[0], from_child[1], ready[1]);
    }
    ::close(to_child[0]);
    ::close(from_child[1]);
    ::close(ready[1]);
    stop_ = to_child[1];
    results_ = from_child[0];
    char byte = 0;
    // Blocks until the watch is in place, otherwise the first writes could go unseen. If the child
    // exits early, the read returns 0 instead of hanging, because the parent has closed its own
    // copy of the write end.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1) << "the watcher did not start";
    ::close(ready[0]);
  }

  // Ends the watch and collects the counts. Closing the pipe is the signal, so this can be called
  // just once per watcher.
  Snooped stop() {
    ::close(stop_);
    Snooped seen;
    // The struct crosses the pipe as raw bytes, which works because both ends are the same
    // program. A child that exited early leaves a short read, and the check fails.
    EXPECT_EQ(::read(results_, &seen, sizeof seen), static_cast<ssize_t>(sizeof seen));
    ::close(results_);
    int status = 0;
    ::waitpid(child_, &status, 0);
    // Exit code 2 means that the child could not change user, and 3 that it could not open or
    // watch the directory.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return seen;
  }

 private:
  [[noreturn]] static void run(const char* dir, std::string_view secret, int stop, int results,
                               int ready) {
    const bool other_user = ::geteuid() == 0;
    // The group has to change first: once the process has given up root's user id, it may no
    // longer set its group.
    if (other_user && (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    int watch = ::inotify_init1(IN_CLOEXEC);
    int dir_fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Reports names that are created in the folder. The later rename onto the note is a different
    // event and is not counted.
    if (watch < 0 || dir_fd < 0 || ::inotify_add_watch(watch, dir, IN_CREATE) < 0)
      ::_exit(3);
    (void)::write(ready, "r", 1);
    Snooped seen;
    // A fixed bound keeps the descriptors on the stack. Files beyond it are closed and not counted
    // as opened, which does not weaken a check that expects zero.
    constexpr int kMaxKept = 512;
    int kept[kMaxKept];
    int kept_count = 0;
    // Aligned because the bytes are read in place as inotify_event records.
    alignas(inotify_event) char events[8192];
    for (;;) {
      pollfd waits[2] = {{watch, POLLIN, 0}, {stop, POLLIN, 0}};
      // A signal can interrupt the wait, in which case it simply starts again.
      if (::poll(waits, 2, -1) < 0)
        continue;
      // Looked at before the stop signal, and the branch returns to poll. Events still queued when
      // the parent closes the pipe are therefore handled before the loop ends.
      if (waits[0].revents & POLLIN) {
        ssize_t length = ::read(watch, events, sizeof events);
        // One read can return several records of different lengths. A failed read gives -1, and
        // the loop does not run.
        for (ssize_t at = 0; at < length;) {
          const auto* event = reinterpret_cast<const inotify_event*>(events + at);
          // Steps over the header and the name with its padding. This has to come before the skips
          // below, or a skipped record would be read again without end.
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          if (event->len == 0 || !is_temporary_file_name(event->name))
            continue;
          ++seen.created;
          // May fail because the file is closed to this user or has already been renamed. Either
          // way the file was not caught.
          int fd = ::openat(dir_fd, event->name, O_RDONLY | O_CLOEXEC);
          if (fd < 0)
            continue;
          struct stat info {};
          // 0044 holds the read bits for group and others. Without root the child runs as the
          // file's owner and could open it regardless, so the mode decides whether another user
          // could have.
          bool others_may_read = ::fstat(fd, &info) == 0 && (info.st_mode & 0044) != 0;
          if ((!other_user && !others_may_read) || kept_count == kMaxKept) {
            ::close(fd);
            continue;
          }
          ++seen.opened;
          // The descriptor stays tied to the file through a rename, so content written after the
          // open can still be read from it later.
          kept[kept_count++] = fd;
        }
        continue;
      }
      // Closing the write end shows up as a hang-up and not as readable data, so any event on this
      // descriptor ends the loop.
      if (waits[1].revents != 0)
        break;
    }
    // The writes are done: whatever those descriptors show now is what another user read.
    char text[4096];
    for (int i = 0; i < kept_count; ++i) {
      // Reads from offset 0 whatever the descriptor's position. The files in this test are far
      // shorter than the buffer, so one read covers front matter and body.
      ssize_t length = ::pread(kept[i], text, sizeof text, 0);
      if (length > 0 && std::string_view(text, static_cast<std::size_t>(length)).find(secret) !=
                            std::string_view::npos)
        ++seen.revealed;
    }
    (void)::write(results, &seen, sizeof seen);
    ::_exit(0);
  }

  pid_t child_ = -1;
  int stop_ = -1;
  int results_ = -1;
};

// A private note's new content is never in a file that someone else can open, not even for the
// moment between the temporary file's creation and its taking the note's mode.
TEST_F(WriteCommands, APrivateNoteIsNeverReadableFromATemporaryFile) {
  // In memory where it can be: a thousand flushes to a disk take long and show nothing more.
  const fs::path shm = "/dev/shm";
  // Optional, so that a directory is made only where shared memory exists, and lives until the end
  // of the test.
  std::optional<TempDir> in_memory;
  fs::path vault = root_.path() / "private";
  if (fs::is_directory(shm)) {
    in_memory.emplace(shm);
    vault = in_memory->path();
  }
  const fs::path tasks = vault / "tasks";
  fs::create_directories(tasks);
  // The other user needs to pass through both levels. Otherwise its opens would fail because of
  // the folders, and zero opened files would say nothing about the files' modes.
  for (const fs::path& dir : {vault, tasks}) {
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  const fs::path note = tasks / "diary.md";
  write_file(note, "---\ntitle: Diary\nstatus: inbox\n---\nNothing yet\n");
  ASSERT_EQ(::chmod(note.c_str(), 0600), 0);
  VaultManager manager;
  // The vault may lie outside the fixture's root, so the test runs a manager of its own. One
  // folder serves for all three kinds of entity.
  ASSERT_TRUE(init_vault_manager(manager, {tasks.string(), tasks.string(), tasks.string(), {}},
                                 std::make_shared<NullSink>()));
  const std::string id = entity_id_from_path(note.string());

  constexpr std::string_view kSecret = "the combination is";
  // Under umask 000 a file made with the default mode is open to everyone.
  mode_t saved = ::umask(0);
  // Started before the first update, so that the number of files seen can be compared exactly with
  // the number of updates.
  Snooper snooper(tasks, kSecret);
  constexpr int kUpdates = 1000;
  for (int i = 0; i < kUpdates; ++i) {
    TaskUpdate update;
    update.id = id;
    // The number makes each body differ from the one before, so every round has something new to
    // write.
    update.body = std::string(kSecret) + " " + std::to_string(i);
    auto updated = update_task(manager, update, fixed_clock());
    ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
  }
  Snooped seen = snooper.stop();
  ::umask(saved);
  // This makes the zeros below meaningful: a watcher that missed files would also report none
  // opened.
  EXPECT_EQ(seen.created, kUpdates) << "the watcher saw every temporary file appear";
  EXPECT_EQ(seen.opened, 0);
  EXPECT_EQ(seen.revealed, 0);
  struct stat info {};
  ASSERT_EQ(::stat(note.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Another program (a sync client, the companion tool) writes a file under the very name a
// create chose, between the create's write and its publish: that file stays as it was written,
// and the new task takes the next free name.
TEST_F(WriteCommands, CreateTaskNeverReplacesAFileWrittenUnderItsNameMeanwhile) {
  const std::string theirs = "---\ntitle: Theirs\nstatus: ready\n---\nFrom the phone\n";
  std::vector<std::string> chosen;
  // Called with the chosen path just before the publish, which is the moment when another program
  // can take the name.
  auto other_program = [&](const std::string& path) {
    chosen.push_back(path);
    // Interferes with the first name only, so the second attempt finds its name free.
    if (chosen.size() == 1) {
      write_file(path, theirs);
    }
  };
  CreateTaskOptions options;
  options.title = "Shopping";
  auto created = create_task(manager_, options, fixed_clock(), other_program);
  ASSERT_TRUE(created.has_value()) << vault_error_display(created.error());
  EXPECT_EQ(chosen, (std::vector<std::string>{(tasks_ / "shopping.md").string(),
                                              (tasks_ / "shopping-1.md").string()}));
  EXPECT_EQ(created->path, (tasks_ / "shopping-1.md").string());
  EXPECT_EQ(read_file(tasks_ / "shopping.md"), theirs);
  EXPECT_EQ(read_file(tasks_ / "shopping-1.md"),
            "---\ntitle: Shopping\nstatus: inbox\ncreated-at: 2024-01-15T10:30:00Z\n"
            "updated-at: 2024-01-15T10:30:00Z\n---\n");
  EXPECT_EQ(task_files(), (std::vector<std::string>{"shopping-1.md", "shopping.md"}));
  EXPECT_EQ(get_task(manager_, created->id), created);
  EXPECT_TRUE(own_echo(created->path));
  // The watcher must report this file as an outside change, even though the create had tried the
  // same name.
  EXPECT_FALSE(own_echo((tasks_ / "shopping.md").string())) << "the other program's file";

  // The same for a project.
  std::vector<std::string> project_names;
  auto created_project = create_project(manager_, {"Garden"}, [&](const std::string& path) {
    project_names.push_back(path);
    // Takes the first two names, garden.md and garden-1.md, so the third attempt is the one that
    // lands, on garden-2.md.
    if (project_names.size() < 3) {
      write_file(path, "theirs " + std::to_string(project_names.size()));
    }
  });
  ASSERT_TRUE(created_project.has_value()) << vault_error_display(created_project.error());
  EXPECT_EQ(created_project->path, (projects_ / "garden-2.md").string());
  EXPECT_EQ(read_file(projects_ / "garden.md"), "theirs 1");
  EXPECT_EQ(read_file(projects_ / "garden-1.md"), "theirs 2");
}

// Updates the reader would refuse once written: each is refused before the write, so the file's
// bytes and the cache entry stay as they were.
TEST_F(WriteCommands, RefusedUpdatesWriteNothing) {
  struct Case {
    std::string name;
    std::string text;  // what the file holds by the time of the update
    VaultError::Kind kind;
  };
  const std::vector<Case> cases = {
      {"no front matter", "Just some notes\nwithout a header\n", VaultError::Kind::ParseError},
      {"front matter never closed", "---\ntitle: T\nstatus: inbox\n", VaultError::Kind::ParseError},
      {"broken YAML", "---\ntitle: [unclosed\nstatus: inbox\n---\nBody\n",
       VaultError::Kind::ParseError},
      {"a list, not a mapping", "---\n- title\n- status\n---\n", VaultError::Kind::ParseError},
      {"not a task: a title that is a list", "---\ntitle: [a, b]\nstatus: inbox\n---\nBody\n",
       VaultError::Kind::ParseError},
      {"not a task: a due date that is a mapping", "---\ntitle: T\ndue: {x: 1}\n---\n",
       VaultError::Kind::ParseError},
      {"not a task: no title", "---\nstatus: inbox\n---\nBody\n", VaultError::Kind::ParseError},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "refused-" + std::to_string(n++) + ".md";
    // Cached as a valid task first, since an update finds its file through the cache entry.
    Task task = existing_task(name, "---\ntitle: Fine\nstatus: inbox\n---\nBody\n");
    // The file changed behind the cache's back since the scan.
    write_file(task.path, c.text);
    struct stat before {};
    ASSERT_EQ(::stat(task.path.c_str(), &before), 0);
    // Variant 0 changes the status, variant 1 the body and variant 2 both, so the refusal is
    // checked for each kind of update.
    for (int variant = 0; variant < 3; ++variant) {
      TaskUpdate update;
      update.id = task.id;
      if (variant != 1)
        update.status = TaskStatus::Ready;
      if (variant != 0)
        update.body = "New body";
      auto updated = update_task(manager_, update, fixed_clock());
      ASSERT_FALSE(updated.has_value()) << "variant " << variant;
      EXPECT_EQ(updated.error().kind(), c.kind) << vault_error_display(updated.error());
      EXPECT_EQ(read_file(task.path), c.text) << "variant " << variant;
      struct stat after {};
      ASSERT_EQ(::stat(task.path.c_str(), &after), 0);
      // Equal bytes alone would not show that nothing was written: a replacement by rename has a
      // new inode even with the same content.
      EXPECT_EQ(after.st_ino, before.st_ino) << "variant " << variant << ": the file was replaced";
      EXPECT_EQ(get_task(manager_, task.id), task);
    }
  }
  EXPECT_EQ(std::ranges::count_if(task_files(),
                                  [](const std::string& name) { return name.starts_with(".tmp"); }),
            0);
}

// A body sent with the base of the text it was edited from is written only while the file still
// holds that text: the page's keystroke never lands over a change it has not loaded yet.
TEST_F(WriteCommands, BodyUpdatesWithABaseWriteOnlyOverTheTextTheyWereMadeFrom) {
  struct Case {
    std::string name;
    std::string body_bytes;             // the file's body when the update comes
    std::optional<std::string> edited;  // the text the page edited from (none: no base sent)
    bool with_title;                    // a key changes too
    bool written;
  };
  // The base ignores the kind of line break and breaks at either end. "\r\n\r\nOne\r\nTwo\r\n\r\n"
  // therefore matches a base made from "One\nTwo\n", while "Old body\nmore\n" does not match "Old
  // body".
  const std::vector<Case> cases = {
      {"the body as read", "Old body\n", "Old body", false, true},
      {"CRLF, leading blank lines and final breaks", "\r\n\r\nOne\r\nTwo\r\n\r\n", "One\nTwo\n",
       false, true},
      {"an empty body", "", "", true, true},
      {"no base: written as before", "Changed elsewhere\n", std::nullopt, false, true},
      {"changed outside since", "Their text\n", "Old body", false, false},
      {"changed outside, with a key", "Their text\n", "Old body", true, false},
      {"a line added outside", "Old body\nmore\n", "Old body", false, false},
      {"emptied outside", "", "Old body", false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "based-" + std::to_string(n++) + ".md";
    const std::string head = "---\ntitle: T\nstatus: inbox\n---\n";
    // The refresh in here puts the current text in the cache too. In the refused cases nothing but
    // the base shows that the sender worked from an older text.
    Task task = existing_task(name, head + c.body_bytes);
    const std::string before = read_file(task.path);
    struct stat before_stat {};
    ASSERT_EQ(::stat(task.path.c_str(), &before_stat), 0);

    TaskUpdate update;
    update.id = task.id;
    update.body = "Mine";
    if (c.with_title)
      update.title = "Renamed";
    if (c.edited)
      update.body_base = body_base_of(*c.edited);
    auto updated = update_task(manager_, update, fixed_clock());
    if (c.written) {
      ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
      EXPECT_EQ(updated->body, "Mine");
      EXPECT_TRUE(own_echo(task.path));
      continue;
    }
    ASSERT_FALSE(updated.has_value());
    // The refusal carries the body the file holds now, so the sender can go on from that text
    // without another read.
    EXPECT_EQ(updated.error(),
              VaultError(VaultError::ChangedOutside{task.path, std::string(task.body)}));
    EXPECT_EQ(read_file(task.path), before);
    struct stat after_stat {};
    ASSERT_EQ(::stat(task.path.c_str(), &after_stat), 0);
    EXPECT_EQ(after_stat.st_ino, before_stat.st_ino) << "the file was replaced";
    EXPECT_EQ(get_task(manager_, task.id), task);
    expect_nothing_recorded(task.path);
  }
}

// Keystrokes in a row: the base of each is the text the one before sent, so our own writes never
// count as a change from outside, while one from outside between two of them stops the next.
TEST_F(WriteCommands, SuccessiveBodyUpdatesAreBasedOnWhatTheOneBeforeSent) {
  Task task =
      existing_task("typing.md", "---\r\ntitle: T\r\nstatus: inbox\r\n---\r\n\r\nA\r\n\r\n");
  std::string sent = task.body;
  for (const std::string next : {"AB", "AB\n", "AB\n\nC", "\nAB\n\nC\n"}) {
    // The base comes from the text last sent, not from the returned record, whose body may have
    // lost line breaks at its ends.
    TaskUpdate update{.id = task.id, .body = next, .body_base = body_base_of(sent)};
    auto updated = update_task(manager_, update, fixed_clock());
    ASSERT_TRUE(updated.has_value()) << next << ": " << vault_error_display(updated.error());
    sent = next;
  }
  // The last text sent, "\nAB\n\nC\n", becomes "\r\nAB\r\n\r\nC\r\n" in the file's line endings.
  // Around it stay the file's own leading blank line and its final line break.
  EXPECT_EQ(body_bytes(read_file(task.path)), "\r\n\r\nAB\r\n\r\nC\r\n\r\n");

  const std::string theirs = "---\ntitle: T\nstatus: inbox\n---\nTheirs\n";
  write_file(task.path, theirs);
  TaskUpdate stale{.id = task.id, .body = "AB\n\nCD", .body_base = body_base_of(sent)};
  auto refused = update_task(manager_, stale, fixed_clock());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), VaultError(VaultError::ChangedOutside{task.path, "Theirs"}));
  EXPECT_EQ(read_file(task.path), theirs);

  // Made from the text the refusal handed back, the same body is written.
  stale.body_base = body_base_of(refused.error().get_if<VaultError::ChangedOutside>()->body);
  auto kept = update_task(manager_, stale, fixed_clock());
  ASSERT_TRUE(kept.has_value()) << vault_error_display(kept.error());
  // The note now has LF endings because the body follows the file that the other program left, not
  // the earlier CRLF version.
  EXPECT_EQ(read_file(task.path), "---\ntitle: T\nstatus: inbox\n---\nAB\n\nCD\n");
}

// Another program writes the note between the update's read and its publish (an editor saving
// by rename, a script writing in place, a delete): the update's text never lands over that
// version, which is kept, and the update is made again on it. Fields then land beside the outside
// edit; a body made from a text the file no longer holds is refused; a body whose text is still
// there lands in the new front matter. The same where the file system cannot exchange names.
TEST_F(WriteCommands, AnUpdateLandsOnlyOnTheVersionItWasMadeFrom) {
  const std::string head = "---\ntitle: Plan\nstatus: inbox\n---\n";
  const std::string theirs_body = head + "Their line\n";
  // With merged set, the update succeeds and the file holds that text. Otherwise it fails with the
  // kind in refused, and the outside version, or the absence of the file, stays.
  struct Case {
    std::string name;
    bool fields;                        // the status set to ready
    bool body;                          // "Mine", made from "First line"
    std::optional<std::string> theirs;  // what the other program writes; nothing: it removes it
    std::optional<std::string> merged;  // what the file then holds; nothing: theirs stays
    std::optional<VaultError::Kind> refused;
  };
  const std::vector<Case> cases = {
      {"fields, the body edited outside", true, false, theirs_body,
       "---\ntitle: Plan\nstatus: ready\nupdated-at: 2024-01-15T10:30:00Z\n---\nTheir line\n",
       std::nullopt},
      {"fields, a key added outside", true, false,
       "---\ntitle: Plan\nstatus: inbox\ndue: 2024-03-01\n---\nFirst line\n",
       "---\ntitle: Plan\nstatus: ready\ndue: 2024-03-01\nupdated-at: 2024-01-15T10:30:00Z\n---\n"
       "First line\n",
       std::nullopt},
      {"a body, the body edited outside", false, true, theirs_body, std::nullopt,
       VaultError::Kind::ChangedOutside},
      {"a body and fields, the body edited outside", true, true, theirs_body, std::nullopt,
       VaultError::Kind::ChangedOutside},
      {"a body, only the front matter changed outside", false, true,
       "---\ntitle: Plan B\nstatus: inbox\ndue: 2024-03-01\n---\nFirst line\n",
       "---\ntitle: Plan B\nstatus: inbox\ndue: 2024-03-01\n---\nMine\n", std::nullopt},
      {"fields, the note removed outside", true, false, std::nullopt, std::nullopt,
       VaultError::Kind::FileNotFound},
  };
  int n = 0;
  for (const bool refuse : {false, true}) {
    for (const bool in_place : {false, true}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (in_place ? ", written in place" : ", saved by rename") +
                     (refuse ? ", exchange refused" : ""));
        const std::string name = "race-" + std::to_string(n++) + ".md";
        Task task = existing_task(name, head + "Draft\n");
        // Typed in the app before: the watcher knows the file as ours.
        TaskUpdate typed{.id = task.id, .body = "First line", .body_base = body_base_of("Draft")};
        auto cached = update_task(manager_, typed, fixed_clock());
        ASSERT_TRUE(cached.has_value()) << vault_error_display(cached.error());
        ASSERT_EQ(read_file(task.path), head + "First line\n");

        std::vector<bool> writing_seen;
        // Stays 0 when the other program removes the note, since there is then no file to
        // identify.
        ino_t their_file = 0;
        auto other_program = [&](const std::string& path) {
          writing_seen.push_back(own_writes_of(manager_)->is_writing(path));
          // Acts on the first attempt only, so that the second one meets a file that stays still.
          // Each call still notes whether the path is marked as being written.
          if (writing_seen.size() > 1) {
            return;
          }
          if (!c.theirs) {
            fs::remove(path);
          } else if (in_place) {
            write_file(path, *c.theirs);
          } else {
            // Written in full under another name and then renamed over the note, as editors save.
            // The note gets a new inode this way, while writing in place keeps the old one.
            write_file(path + ".saving", *c.theirs);
            fs::rename(path + ".saving", path);
          }
          struct stat info {};
          if (::stat(path.c_str(), &info) == 0)
            their_file = info.st_ino;
        };
        TaskUpdate update;
        update.id = task.id;
        if (c.fields)
          update.status = TaskStatus::Ready;
        if (c.body) {
          update.body = "Mine";
          update.body_base = body_base_of("First line");
        }
        // Set just around the update under test, so the typed update above and the later cases'
        // preparation run with exchanges working.
        testing::refuse_exchanges = refuse;
        auto updated = update_task(manager_, update, fixed_clock(), other_program);
        testing::refuse_exchanges = false;

        EXPECT_TRUE(std::ranges::none_of(task_files(), [](const std::string& file) {
          return file.starts_with(".tmp");
        })) << "a temporary file is left";
        EXPECT_TRUE(std::ranges::all_of(writing_seen, std::identity{}))
            << "the watcher waits while the update is being written";
        if (c.merged) {
          ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
          // The hook runs once per attempt: the first found the outside version in place, and the
          // second landed on it.
          EXPECT_EQ(writing_seen.size(), 2u) << "made again once";
          EXPECT_EQ(read_file(task.path), *c.merged);
          EXPECT_EQ(get_task(manager_, task.id), updated);
          EXPECT_TRUE(own_echo(task.path));
          continue;
        }
        ASSERT_FALSE(updated.has_value());
        // Refused when the update is made again on the newer version, before that attempt gets as
        // far as the hook.
        EXPECT_EQ(writing_seen.size(), 1u);
        if (c.refused == VaultError::Kind::ChangedOutside) {
          EXPECT_EQ(updated.error(),
                    VaultError(VaultError::ChangedOutside{task.path, "Their line"}));
        } else {
          EXPECT_EQ(updated.error(), VaultError(VaultError::FileNotFound{task.path}));
        }
        // The cache still holds the "First line" record: a refused update does not load the
        // outside version into it.
        EXPECT_EQ(get_task(manager_, task.id), cached);
        if (!c.theirs) {
          EXPECT_FALSE(fs::exists(task.path)) << "a removed note is not brought back";
          continue;
        }
        EXPECT_EQ(read_file(task.path), *c.theirs);
        struct stat info {};
        ASSERT_EQ(::stat(task.path.c_str(), &info), 0);
        // The same inode shows that their file itself is there, not a new one with the same
        // content.
        EXPECT_EQ(info.st_ino, their_file) << "their file itself stays";
        EXPECT_FALSE(own_echo(task.path)) << "the watcher reports their version";
      }
    }
  }
}

// A program that writes the note again each time the update is made again: after a few tries the
// update gives up with a write error, and the last outside version stays.
TEST_F(WriteCommands, AnUpdateGivesUpOnAFileThatKeepsChangingOutside) {
  const std::string head = "---\ntitle: Busy\nstatus: inbox\n---\n";
  Task task = existing_task("busy.md", head);
  int versions = 0;
  auto other_program = [&](const std::string& path) {
    // Writes a different text on each call, so no attempt finds the version that it was made from.
    write_file(path, head + "Sync " + std::to_string(++versions) + "\n");
  };
  TaskUpdate update;
  update.id = task.id;
  update.status = TaskStatus::Ready;
  auto updated = update_task(manager_, update, fixed_clock(), other_program);
  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error(), VaultError(VaultError::WriteError{
                                 task.path, "The file changed outside while it was written"}));
  // Five attempts, and each lost to a newer version. The limit keeps a busy file from holding the
  // command forever.
  EXPECT_EQ(versions, 5);
  EXPECT_EQ(read_file(task.path), head + "Sync 5\n");
  EXPECT_EQ(get_task(manager_, task.id), task);
  EXPECT_EQ(task_files(), std::vector<std::string>{"busy.md"});
  expect_nothing_recorded(task.path);
}

// The page computes the same token (its tests hold the same values): XXH32's published values
// for "" and "abc", and a text beyond ASCII.
TEST(BodyBase, IsXxh32OfTheTextWithLineFeedsAndNoBreaksAtTheEnds) {
  // Breaks at the ends are cut before hashing, so "\n\r\n" gives the token of "" and "\r\n\nabc\r"
  // that of "abc". Inside the text, CRLF and a lone CR count as LF.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "02cc5d05"},
      {"\n\r\n", "02cc5d05"},
      {"abc", "32d153ff"},
      {"\r\n\nabc\r", "32d153ff"},
      {"a\r\nb", body_base_of("a\nb")},
      {"a\rb", body_base_of("a\nb")},
      // Over the UTF-8 bytes, as the page's hash of the same text gives.
      {"Ünïcode ✓ 🙂\r\nשלום\n", "e0046660"},
  };
  for (const auto& [text, token] : cases) {
    EXPECT_EQ(body_base_of(text), token) << text;
  }
  // Inner line breaks do count: joining two lines or adding a blank one between them has to give
  // another token, or such an outside edit would go unnoticed.
  EXPECT_NE(body_base_of("a\nb"), body_base_of("ab"));
  EXPECT_NE(body_base_of("a\n\nb"), body_base_of("a\nb"));
}

TEST_F(WriteCommands, UpdateOfAnUnknownIdTouchesNothing) {
  auto result = update_task(manager_, {"0123456789abcdef"}, fixed_clock());
  EXPECT_EQ(result.error(), entity_not_found_error("Task", "0123456789abcdef"));
  auto project = update_project(manager_, {"0123456789abcdef"}, fixed_clock());
  EXPECT_EQ(project.error(), entity_not_found_error("Project", "0123456789abcdef"));
}

TEST_F(WriteCommands, TaskFileDeletedOutsideFailsEachWayAndKeepsTheCacheEntry) {
  Task task = existing_task("gone.md", "---\ntitle: Gone\nstatus: inbox\n---\n");
  Task keep = existing_task("keep.md", "---\ntitle: Keep\nstatus: inbox\n---\n");
  fs::remove(task.path);

  TaskUpdate fields;
  fields.id = task.id;
  fields.status = TaskStatus::Ready;
  // The error depends on what is asked: an update with fields reports a missing file, while one
  // with just a body reports a failed read. The id alone also fails, so even an update that writes
  // nothing looks at the file.
  EXPECT_EQ(update_task(manager_, fields, fixed_clock()).error(),
            VaultError(VaultError::FileNotFound{task.path}));

  TaskUpdate body_only;
  body_only.id = task.id;
  body_only.body = "x";
  EXPECT_EQ(update_task(manager_, body_only, fixed_clock()).error(),
            read_error(task.path, "No such file or directory"));

  EXPECT_EQ(update_task(manager_, {task.id}, fixed_clock()).error(),
            VaultError(VaultError::FileNotFound{task.path}));

  // The entry outlives its file here: a failed update does not drop it from the cache.
  EXPECT_EQ(get_task(manager_, task.id), task);
  EXPECT_EQ(read_file(keep.path), "---\ntitle: Keep\nstatus: inbox\n---\n");
  EXPECT_EQ(task_files(), std::vector<std::string>{"keep.md"});
  expect_nothing_recorded(task.path);
}

TEST_F(WriteCommands, UnreadableTaskFileIsAReadErrorAndTheCacheStays) {
  Task task = existing_task("locked.md", "---\ntitle: Locked\nstatus: inbox\n---\n");
  // Taken away after the scan, so the task is in the cache but its file cannot be opened. The
  // update has to run unprivileged, because root could still read it.
  fs::permissions(task.path, fs::perms::none);
  std::expected<Task, VaultError> result;
  {
    UnprivilegedScope unprivileged;
    TaskUpdate update;
    update.id = task.id;
    update.title = "New";
    result = update_task(manager_, update, fixed_clock());
  }
  // Given back so that the test can read the file and see that its bytes did not change.
  fs::permissions(task.path, fs::perms::owner_all);
  EXPECT_EQ(result.error(), read_error(task.path, "Permission denied"));
  EXPECT_EQ(get_task(manager_, task.id), task);
  EXPECT_EQ(read_file(task.path), "---\ntitle: Locked\nstatus: inbox\n---\n");
  expect_nothing_recorded(task.path);
}

TEST_F(WriteCommands, UpdateProjectGainsUpdatedAtAndCompletedAt) {
  CreateProjectOptions options;
  options.title = "Garden";
  options.description = "Plant things";
  auto project = create_project(manager_, options);
  ASSERT_TRUE(project.has_value());

  ProjectUpdate update;
  update.id = project->id;
  update.status = ProjectStatus::Done;
  // Removes the key, as an empty value does for a task's project.
  update.description = "";
  update.start_date = "2024-03-01";
  update.body = "Notes";
  auto updated = update_project(manager_, update, fixed_clock());
  ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
  // A project gets updated-at at its first update, having been created without it. The body ends
  // without a line break because the file had no body whose ending could be kept.
  EXPECT_EQ(read_file(project->path),
            "---\ntitle: Garden\nstatus: done\nstart-date: 2024-03-01\n"
            "updated-at: 2024-01-15T10:30:00Z\ncompleted-at: 2024-01-15T10:30:00Z\n---\nNotes");
  EXPECT_FALSE(updated->description.has_value());
  EXPECT_EQ(updated->body, "Notes");
  EXPECT_EQ(get_project(manager_, project->id), updated);
  EXPECT_TRUE(capture_.contains(Level::info, kTarget, "Project updated: " + project->id));
}

TEST_F(WriteCommands, PermanentDeleteRemovesFileAndCacheEntry) {
  Task task = existing_task("say.md", "---\ntitle: Say \"hi\"\nstatus: inbox\n---\n");
  ASSERT_TRUE(delete_task(manager_, task.id, true));
  EXPECT_FALSE(fs::exists(task.path));
  EXPECT_EQ(get_task(manager_, task.id).error(), entity_not_found_error("Task", task.id));
  EXPECT_TRUE(cached_tasks().empty());
  EXPECT_TRUE(
      capture_.contains(Level::debug, kTarget, "Deleting task: " + task.id + " (permanent: true)"));
  // The title goes into the message as it is: its own quotes are not escaped, so they stand
  // doubled at the end.
  EXPECT_TRUE(capture_.contains(Level::info, kTarget,
                                "Task permanently deleted: \"Say \"hi\"\" | Path: " + task.path));
  EXPECT_TRUE(own_echo(task.path)) << "gone as we left it";
}

TEST_F(WriteCommands, DeleteToTheTrashHasNoFallback) {
  Task task = existing_task("old.md", "---\ntitle: Old\nstatus: inbox\n---\n");
  auto trash = std::make_shared<FakeTrash>(manager_);
  // A move that fails must not turn into a permanent delete: the file and the cache entry both
  // stay, and the trash's own text ends up in the error.
  trash->failure = "no Trash here";
  EXPECT_EQ(
      delete_task(manager_, task.id, false, trash).error(),
      VaultError(VaultError::WriteError{task.path, "Failed to move to trash: no Trash here"}));
  EXPECT_TRUE(fs::exists(task.path));
  EXPECT_EQ(get_task(manager_, task.id), task);

  trash->failure.reset();
  ASSERT_TRUE(delete_task(manager_, task.id, false, trash));
  EXPECT_EQ(trash->paths, (std::vector<std::string>{task.path, task.path}));
  // Holds the answer from the second, successful call.
  EXPECT_TRUE(trash->writing_during_call);
  EXPECT_TRUE(own_echo(task.path));
  EXPECT_TRUE(cached_tasks().empty());
  EXPECT_TRUE(capture_.contains(Level::debug, kTarget,
                                "Deleting task: " + task.id + " (permanent: false)"));
  EXPECT_TRUE(
      capture_.contains(Level::info, kTarget, "Task trashed: \"Old\" | Path: " + task.path));
}

TEST_F(WriteCommands, DeleteOfAFileAlreadyGoneFailsAndKeepsTheEntry) {
  Task task = existing_task("gone.md", "---\ntitle: Gone\nstatus: inbox\n---\n");
  fs::remove(task.path);
  EXPECT_EQ(
      delete_task(manager_, task.id, true).error(),
      VaultError(VaultError::WriteError{task.path, "Failed to delete: No such file or directory"}));
  // The delete fails without dropping the entry, so the cache still lists a task whose file is
  // gone.
  EXPECT_EQ(get_task(manager_, task.id), task);
  expect_nothing_recorded(task.path);

  EXPECT_EQ(delete_task(manager_, "feedfeedfeedfeed", true).error(),
            entity_not_found_error("Task", "feedfeedfeedfeed"));
}

// The rename is done and only the directory's flush failed: the answer is the write error, and
// the cache holds what the file now holds, for an update and for a new file.
TEST_F(WriteCommands, AFailedDirectoryFlushIsTheErrorAndTheCacheHoldsWhatTheFileHolds) {
  Task task = existing_task("flush.md", "---\ntitle: Flush\nstatus: inbox\n---\nOld\n");
  TaskUpdate update;
  update.id = task.id;
  update.status = TaskStatus::Done;
  update.body = "New";
  CreateTaskOptions options;
  options.title = "Made";
  // Covers both commands and is cleared before the checks, so a failing check cannot leave the
  // switch on for later tests.
  fail_directory_flushes = true;
  auto updated = update_task(manager_, update, fixed_clock());
  auto created = create_task(manager_, options, fixed_clock());
  fail_directory_flushes = false;

  ASSERT_FALSE(updated.has_value());
  EXPECT_EQ(updated.error(), VaultError(VaultError::WriteError{
                                 task.path, "Failed to sync file to disk: Input/output error"}));
  // Read from disk independently, because the commands returned errors and gave no record to
  // compare the cache with.
  auto on_disk = parse_task_file(task.path);
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_EQ(on_disk->status, TaskStatus::Done);
  EXPECT_EQ(on_disk->body, "New");
  EXPECT_EQ(get_task(manager_, task.id), on_disk);

  const std::string made = (tasks_ / "made.md").string();
  ASSERT_FALSE(created.has_value());
  EXPECT_EQ(created.error(), VaultError(VaultError::WriteError{
                                 made, "Failed to sync file to disk: Input/output error"}));
  auto made_on_disk = parse_task_file(made);
  ASSERT_TRUE(made_on_disk.has_value());
  // The failed create returned no id, so the entry is looked up through the file that it left in
  // place.
  EXPECT_EQ(get_task(manager_, made_on_disk->id), made_on_disk);
  EXPECT_FALSE(own_writes_of(manager_)->is_writing(task.path));
  EXPECT_FALSE(own_writes_of(manager_)->is_writing(made));
  // What is in place is known as written here: its echo is no outside change.
  EXPECT_TRUE(own_echo(task.path));
  EXPECT_TRUE(own_echo(made));
}

}  // namespace
}  // namespace quorla::vault

// Stands in for the C library's fsync in this test program.
extern "C" int fsync(int fd) {
  struct stat info {};
  // The kind of descriptor decides: directories fail while the switch is on, and files are still
  // flushed. A command therefore gets past writing its temporary file and its rename before it
  // sees the error.
  if (quorla::vault::fail_directory_flushes && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    errno = EIO;
    return -1;
  }
  // Goes straight to the kernel, since a call to fsync here would call this function again. On
  // failure syscall returns -1 and sets errno, just as callers of fsync expect.
  return static_cast<int>(::syscall(SYS_fsync, fd));
}
