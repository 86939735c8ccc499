/*
 * Runs the vault manager over real temporary directories and checks its cache, its errors, its log
 * lines and the events of its watcher. Initialising scans the three directories into the cache,
 * and the lists and lookups answer from that cache until a refresh or another initialisation scans
 * again. Raw content is different: the cache gives the path, but the text is read from disk at
 * each call. The watcher reports outside changes to a sink without updating the cache, so the
 * tests wait on a counting sink for events and call refresh when they want new content. The last
 * tests exercise the cache functions and the watcher's start on their own.
 */
#include "src/vault/manager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "base/log.h"
#include "src/vault/reader.h"
#include "tests/vault/test_support.h"

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The log target of the manager's own lines; captured records are matched against it.
constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

// Counts events so that a test can wait for them. The test thread sleeps in `wait_for_count` while
// `emit` is called from another thread, so the mutex guards the counter.
class RecordingSink : public EventSink {
 public:
  // The event's name and payload are dropped, so tests using this sink see how many events came
  // but not what they said.
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
    return {};
  }
  // Waits for a running total, as the count is never reset: the second event is awaited with 2. It
  // returns at once if the total has already been reached. False means the time ran out, which
  // tests also use to show that no event came.
  bool wait_for_count(std::size_t n, milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return count_ >= n; });
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t count_ = 0;
};

// Titles of equal length give files of equal size, and the watcher test relies on that.
std::string task_file(std::string_view title) {
  return fmt::format("---\ntitle: {}\nstatus: inbox\n---\nBody of {}\n", title, title);
}

// A vault of three directories under a temporary folder.
struct Vault {
  // Members are initialised in the order they are declared, so `root` has to stay ahead of the
  // three paths built from it.
  TempDir root;
  fs::path tasks = root.path() / "tasks";
  fs::path projects = root.path() / "projects";
  fs::path areas = root.path() / "areas";

  Vault() {
    fs::create_directories(tasks);
    fs::create_directories(projects);
    fs::create_directories(areas);
  }
  VaultConfig config() const { return {tasks.string(), projects.string(), areas.string(), {}}; }
};

// The titles are sorted, so a comparison does not depend on the order of the list. EXPECT_TRUE
// does not stop the function, so `value_or` gives an empty list where reading a failed result
// would be undefined.
std::vector<std::string> task_titles(const VaultManager& manager) {
  auto tasks = list_tasks(manager);
  EXPECT_TRUE(tasks.has_value());
  std::vector<std::string> titles;
  for (const Task& task : tasks.value_or(std::vector<Task>{}))
    titles.push_back(task.title);
  std::sort(titles.begin(), titles.end());
  return titles;
}

// An id is computed from the path alone, so a test can name a file that the cache does not know
// yet or that has been deleted.
std::string id_of(const fs::path& path) {
  return entity_id_from_path(path.string());
}

// A manager that was never initialised has to give the same error from each command in the table,
// while `is_vault_configured` simply answers false.
TEST(VaultManager, EveryCommandButIsConfiguredNeedsAnInitialisedVault) {
  VaultManager manager;
  EXPECT_FALSE(is_vault_configured(manager));
  const VaultError expected = not_configured_error("Vault not initialized");
  // Each entry reduces its command to an optional error, which lets results of different types
  // share one table. The `raw Task` row fixes the order of checks: an unknown entity type still
  // reports the missing vault first. Once the vault is initialised, the same type gives a
  // validation error.
  const std::vector<std::pair<const char*, std::function<std::optional<VaultError>()>>> commands = {
      {"refresh_vault", [&] { return refresh_vault(manager).error(); }},
      {"list_tasks", [&] { return list_tasks(manager).error(); }},
      {"list_projects", [&] { return list_projects(manager).error(); }},
      {"list_areas", [&] { return list_areas(manager).error(); }},
      {"get_task", [&] { return get_task(manager, "0123456789abcdef").error(); }},
      {"get_project", [&] { return get_project(manager, "0123456789abcdef").error(); }},
      {"get_area", [&] { return get_area(manager, "0123456789abcdef").error(); }},
      {"raw task", [&] { return get_entity_raw_content(manager, "task", "x").error(); }},
      {"raw Task", [&] { return get_entity_raw_content(manager, "Task", "x").error(); }},
      {"ensure_initialized", [&] { return ensure_initialized(manager).error(); }},
  };
  for (const auto& [name, run] : commands)
    EXPECT_EQ(run(), expected) << name;
}

TEST(VaultManager, InitRejectsMissingDirectoriesAndRegularFilesAndChangesNothing) {
  Vault vault;
  write_file(vault.tasks / "kept.md", task_file("Kept"));
  VaultManager manager;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), sink).has_value());

  write_file(vault.root.path() / "plain-file", "x");
  const std::string missing = (vault.root.path() / "missing").string();
  const std::string file = (vault.root.path() / "plain-file").string();
  // A missing path is tried in each of the three positions, and a regular file in the first and
  // the last. One bad directory is enough to refuse the whole configuration.
  const std::vector<VaultConfig> bad = {
      {missing, vault.projects.string(), vault.areas.string(), {}},
      {vault.tasks.string(), missing, vault.areas.string(), {}},
      {vault.tasks.string(), vault.projects.string(), missing, {}},
      {file, vault.projects.string(), vault.areas.string(), {}},
      {vault.tasks.string(), vault.projects.string(), file, {}},
  };
  // This file is on disk but not in the cache. If a refused initialisation scanned anyway, "Added"
  // would appear in the titles below. Waiting for its event first means that the total of 2
  // further down needs a later event.
  write_file(vault.tasks / "added-later.md", task_file("Added"));
  ASSERT_TRUE(sink->wait_for_count(1, milliseconds(10000)));
  for (const VaultConfig& config : bad) {
    log::Capture capture;
    // Each attempt brings a new sink of its own, which must not replace the one in use.
    EXPECT_EQ(init_vault_manager(manager, config, std::make_shared<RecordingSink>()).error(),
              not_configured_error("One or more vault directories do not exist"));
    EXPECT_EQ(capture.records().size(), 1u) << "only the info line of the attempt";
  }

  EXPECT_TRUE(is_vault_configured(manager));
  EXPECT_EQ(task_titles(manager), (std::vector<std::string>{"Kept"})) << "the old cache stays";
  // The old watcher still reports, to the old sink.
  write_file(vault.tasks / "late.md", task_file("Late"));
  EXPECT_TRUE(sink->wait_for_count(2, milliseconds(10000)));

  // On a manager without a vault, a refused initialisation has to leave it unconfigured and not
  // half set up.
  VaultManager empty;
  EXPECT_FALSE(init_vault(empty, missing, missing, missing, std::nullopt, sink).has_value());
  EXPECT_FALSE(is_vault_configured(empty));
}

// A symbolic link to a directory counts as a directory, and three empty directories make a valid
// vault whose lists are empty and not errors.
TEST(VaultManager, InitOverEmptyAndLinkedDirectoriesSucceeds) {
  Vault vault;
  const fs::path link = vault.root.path() / "linked-tasks";
  fs::create_directory_symlink(vault.tasks, link);
  VaultManager manager;
  log::Capture capture;
  ASSERT_TRUE(init_vault(manager, link.string(), vault.projects.string(), vault.areas.string(),
                         std::nullopt, std::make_shared<RecordingSink>())
                  .has_value());
  EXPECT_TRUE(is_vault_configured(manager));
  EXPECT_TRUE(list_tasks(manager)->empty());
  EXPECT_TRUE(list_projects(manager)->empty());
  EXPECT_TRUE(list_areas(manager)->empty());
  EXPECT_TRUE(capture.contains(
      log::Level::info, kTarget,
      fmt::format("Initializing vault with config: tasks={}, projects={}, areas={}", link.string(),
                  vault.projects.string(), vault.areas.string())));
  EXPECT_TRUE(
      capture.contains(log::Level::info, kTarget, "Scanned vault: 0 tasks, 0 projects, 0 areas"));
  // The link's own path is expected in the stored configuration, since ids and cache keys are made
  // from paths and a resolved path would give different ones.
  EXPECT_EQ(manager.read_state([](const VaultState& s) { return s.config; })->tasks_dir,
            link.string())
      << "kept as given, not resolved";
}

// A leftover goes only if it has the writer's name form, is a regular file, lies directly in one
// of the three directories and is old enough. Each file below that stays breaks one of these
// conditions.
TEST(VaultManager, InitRemovesOnlyTheWritersOldLeftovers) {
  Vault vault;
  const auto now = fs::file_time_type::clock::now();
  // Ages are taken from one `now`, so they do not drift while the files are being written. Six
  // minutes is old enough to be removed and ten seconds is not.
  auto put = [&](const fs::path& path, fs::file_time_type::duration age) {
    write_file(path, "partial");
    fs::last_write_time(path, now - age);
  };
  const std::string uuid = "3f2a9c4e-8b1d-4e6f-9a7c-0d5e1b2c3a4f";
  put(vault.tasks / (".tmp-" + uuid), std::chrono::minutes(6));
  put(vault.projects / ".tmp-0b6f4a52-91c3-4d7e-b8a0-5c2e9f1d3b7a", std::chrono::hours(48));
  // A write of another process may be under way.
  put(vault.tasks / ".tmp-9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a", std::chrono::seconds(10));
  // Not names of ours, or not regular files.
  const std::vector<std::string> others = {".tmp-3F2A9C4E-8B1D-4E6F-9A7C-0D5E1B2C3A4F",
                                           ".tmp-3f2a9c4e-8b1d-1e6f-9a7c-0d5e1b2c3a4f",
                                           ".tmp-" + uuid + ".md", "tmp-" + uuid, ".tmp-notes"};
  // All of these are an hour old, so only their names keep them: capital hex digits, a third group
  // that starts with 1 where the removed names have 4, an extra ending, no leading dot, and no
  // UUID at all.
  for (const std::string& name : others)
    put(vault.tasks / name, std::chrono::hours(1));
  // This directory has a name that would qualify, so it tests the check on the file type.
  fs::create_directory(vault.areas / (".tmp-" + uuid));
  fs::create_directory(vault.tasks / "nested");
  // Name, type and age all qualify here, but the file is one level too deep.
  put(vault.tasks / "nested" / (".tmp-" + uuid), std::chrono::hours(1));
  // The link's target is an old regular file, so a check that followed the link would find reason
  // to remove it.
  fs::create_symlink(vault.tasks / "nested" / (".tmp-" + uuid), vault.projects / (".tmp-" + uuid));

  VaultManager manager;
  log::Capture capture;
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));

  auto names = [](const fs::path& dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  // What stays in the tasks directory is the five other names, the ten-second-old file and the
  // `nested` folder. It is sorted because directory iteration has no fixed order.
  std::vector<std::string> tasks_left = others;
  tasks_left.push_back(".tmp-9d8c7b6a-5f4e-4d3c-8b2a-1f0e9d8c7b6a");
  tasks_left.push_back("nested");
  std::sort(tasks_left.begin(), tasks_left.end());
  EXPECT_EQ(names(vault.tasks), tasks_left);
  // The regular file of 48 hours is gone and only the link is left.
  EXPECT_EQ(names(vault.projects), std::vector<std::string>{".tmp-" + uuid});
  EXPECT_EQ(names(vault.areas), std::vector<std::string>{".tmp-" + uuid});
  EXPECT_TRUE(fs::exists(vault.tasks / "nested" / (".tmp-" + uuid)));
  // The count is per directory: one file from tasks and one from projects, although the tasks
  // directory held several names that look alike.
  EXPECT_TRUE(capture.contains(log::Level::info, kTarget,
                               "Removed 1 leftover temporary files from " + vault.tasks.string()));
  EXPECT_TRUE(
      capture.contains(log::Level::info, kTarget,
                       "Removed 1 leftover temporary files from " + vault.projects.string()));
}

// Each kind has its own cache, so the id of a project is unknown to the task lookup even though
// the entity exists.
TEST(VaultManager, ListsAndLookupsAnswerFromTheCacheOfTheirOwnKind) {
  Vault vault;
  write_file(vault.tasks / "a.md", task_file("A"));
  write_file(vault.tasks / "b.md", task_file("B"));
  write_file(vault.projects / "p.md", "---\ntitle: P\nstatus: paused\n---\n");
  write_file(vault.areas / "home.md", "---\ntitle: Home\ntype: life-area\n---\n");
  VaultManager manager;
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));

  EXPECT_EQ(task_titles(manager), (std::vector<std::string>{"A", "B"}));
  const std::string task_id = id_of(vault.tasks / "a.md");
  const std::string project_id = id_of(vault.projects / "p.md");
  const std::string area_id = id_of(vault.areas / "home.md");
  // The file ends in a line break, but the body in the cache comes without it.
  EXPECT_EQ(get_task(manager, task_id)->body, "Body of A");
  EXPECT_EQ(get_project(manager, project_id)->status, ProjectStatus::Paused);
  EXPECT_EQ(get_area(manager, area_id)->area_type, "life-area");

  // The error names the kind that was asked for, not the kind the id belongs to.
  EXPECT_EQ(get_task(manager, project_id).error(), entity_not_found_error("Task", project_id));
  EXPECT_EQ(get_project(manager, task_id).error(), entity_not_found_error("Project", task_id));
  EXPECT_EQ(get_area(manager, task_id).error(), entity_not_found_error("Area", task_id));
  EXPECT_EQ(get_entity_raw_content(manager, "task", project_id).error(),
            entity_not_found_error("Task", project_id));

  // Two lists with no change in between hold the same entities.
  auto first = *list_tasks(manager);
  auto second = *list_tasks(manager);
  // Sorting by id makes the comparison one of contents, so the test does not demand a stable order
  // from the list.
  auto by_id = [](const Task& l, const Task& r) { return l.id < r.id; };
  std::sort(first.begin(), first.end(), by_id);
  std::sort(second.begin(), second.end(), by_id);
  EXPECT_EQ(first, second);

  // The cache also keeps a map from path to id, keyed by the path as it was built from the
  // configured directory.
  const auto paths = manager.read_state([](const VaultState& s) { return s.cache.task_paths; });
  EXPECT_EQ(paths.at((vault.tasks / "a.md").string()), task_id);
}

// The lists' texts are kept between calls: each must still follow every change of the state.
TEST(VaultManager, ListTextsFollowEveryChangeOfTheState) {
  Vault vault;
  write_file(vault.tasks / "a.md", task_file("A"));
  write_file(vault.projects / "p.md", "---\ntitle: P\nstatus: paused\n---\n");
  write_file(vault.areas / "home.md", "---\ntitle: Home\n---\n");
  VaultManager manager;
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));

  // Two things can be missing: the result itself, or the text behind its pointer. Either one
  // records a failure and gives an empty string, so the comparison can still run without reading
  // through null.
  const auto text = [&](ListKind kind) {
    auto list = list_json(manager, kind);
    EXPECT_TRUE(list && *list);
    return list && *list ? **list : std::string();
  };
  // What each list gives now, as its own encoder writes it.
  const auto expected = [&] {
    // Built afresh from the entity lists at each call, so it cannot share a stale text with the
    // function under test.
    return std::vector<std::string>{nlohmann::ordered_json(*list_tasks(manager)).dump(),
                                    nlohmann::ordered_json(*list_projects(manager)).dump(),
                                    nlohmann::ordered_json(*list_areas(manager)).dump()};
  };
  const auto texts = [&] {
    return std::vector<std::string>{text(ListKind::tasks), text(ListKind::projects),
                                    text(ListKind::areas)};
  };
  // The ways the state can change: not at all, by a direct write to the cache, by a refresh after
  // file changes, and by a new initialisation. They run in this order and each starts from what
  // the previous one left.
  const std::vector<std::function<void()>> changes = {
      [] {},
      [&] {
        manager.write_state([](VaultState& state) {
          // The task is copied out before the insert, and the copy keeps its id and path, so it
          // replaces the old entry and does not add a second one.
          Task task = *state.cache.tasks.begin();
          task.title = "Renamed in the cache";
          insert_task(state.cache, std::move(task));
        });
      },
      [&] {
        write_file(vault.tasks / "b.md", task_file("B"));
        write_file(vault.projects / "q.md", "---\ntitle: Q\nstatus: done\n---\n");
        fs::remove(vault.areas / "home.md");
        // A fatal assertion inside a lambda leaves only the lambda, so the loop below would still
        // compare the texts after a failed refresh.
        ASSERT_TRUE(refresh_vault(manager));
      },
      [&] {
        ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));
      },
  };
  // The shared texts: the same, and the very same object until the state changes.
  const auto shared = [&] {
    std::vector<std::shared_ptr<const std::string>> lists;
    for (ListKind kind : {ListKind::tasks, ListKind::projects, ListKind::areas})
      lists.push_back(*list_json(manager, kind));
    return lists;
  };
  for (std::size_t i = 0; i < changes.size(); ++i) {
    changes[i]();
    // The first comparison would catch a text left over from before the change. The second one,
    // with nothing changed in between, covers the text that was kept.
    EXPECT_EQ(texts(), expected()) << "after change " << i;
    EXPECT_EQ(texts(), expected()) << "again after change " << i;
    const auto lists = shared();
    for (std::size_t k = 0; k < lists.size(); ++k) {
      ASSERT_TRUE(lists[k]);
      EXPECT_EQ(*lists[k], expected()[k]) << "after change " << i;
      // This compares pointers and not characters: a second call without a change has to hand out
      // the same object, not an equal copy.
      EXPECT_EQ(lists[k], shared()[k]) << "after change " << i;
    }
  }
  // Makes sure the loop compared real content: the file written in the third change has to be in
  // the tasks text after the last initialisation.
  EXPECT_NE(text(ListKind::tasks).find("\"B\""), std::string::npos);
}

// A long list is written in chunks side by side: the joined text is the same as one written
// whole, at every length around a chunk's, and a text that cannot be written anywhere in it
// fails the whole list.
TEST(VaultManager, LongListTextsAreTheListsAtEveryLength) {
  // The lengths sit one below, at and one above 512, where a joining comma is easily lost or
  // doubled. 1030 is 2 * 512 + 6, which leaves a short piece after two full ones.
  for (const std::size_t count :
       {std::size_t{511}, std::size_t{512}, std::size_t{513}, std::size_t{1030}}) {
    Vault vault;
    for (std::size_t i = 0; i < count; ++i)
      write_file(vault.tasks / fmt::format("t{:04}.md", i), task_file(fmt::format("T{}", i)));
    VaultManager manager;
    ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));
    auto text = list_json(manager, ListKind::tasks);
    ASSERT_TRUE(text && *text) << count;
    EXPECT_EQ(**text, nlohmann::ordered_json(*list_tasks(manager)).dump()) << count;

    // Not valid UTF-8 (the reader refuses such files; the cache is changed directly), in the
    // last task listed.
    manager.write_state([](VaultState& state) {
      // The copy keeps its id, so the insert replaces the task and the list stays at `count`
      // entries.
      Task task = state.cache.tasks.entities().back();
      task.title = "bad \xff";
      insert_task(state.cache, std::move(task));
    });
    // The call itself still succeeds; what it holds is a null pointer in place of a text. Callers
    // therefore have to check both.
    EXPECT_EQ(*list_json(manager, ListKind::tasks), nullptr) << count;
  }
}

TEST(VaultManager, RefreshPicksUpOutsideChangesAndKeepsConfigAndWatcher) {
  Vault vault;
  write_file(vault.tasks / "changed.md", task_file("Before"));
  write_file(vault.tasks / "deleted.md", task_file("Deleted"));
  write_file(vault.areas / "home.md", "---\ntitle: Home\n---\n");
  VaultManager manager;
  auto sink = std::make_shared<RecordingSink>();
  VaultConfig config = vault.config();
  // With this pattern set, a refresh that forgot the configuration would pick up `skip-me.md` as
  // well.
  config.ignore = std::vector<std::string>{"skip*"};
  ASSERT_TRUE(init_vault_manager(manager, config, sink));

  write_file(vault.tasks / "changed.md", task_file("After"));
  fs::remove(vault.tasks / "deleted.md");
  write_file(vault.tasks / "added.md", task_file("Added"));
  write_file(vault.tasks / "skip-me.md", task_file("Skipped"));
  const std::string added_id = id_of(vault.tasks / "added.md");
  // The file exists and its id is known from its path, but neither the lookup nor the raw read
  // goes to disk for an id the cache lacks.
  EXPECT_EQ(get_task(manager, added_id).error(), entity_not_found_error("Task", added_id))
      << "unknown until refreshed";
  EXPECT_EQ(get_entity_raw_content(manager, "task", added_id).error(),
            entity_not_found_error("Task", added_id));

  ASSERT_TRUE(refresh_vault(manager));
  // One file was edited, one deleted, one added and one ignored, so the titles show each effect of
  // the second scan.
  EXPECT_EQ(task_titles(manager), (std::vector<std::string>{"Added", "After"}));
  EXPECT_EQ(manager.read_state([](const VaultState& s) { return s.config; }), config);

  // Initialisation refuses a missing directory, but a refresh accepts that one has vanished: its
  // list becomes empty and the other kinds keep their entries.
  fs::remove_all(vault.areas);
  ASSERT_TRUE(refresh_vault(manager));
  EXPECT_TRUE(list_areas(manager)->empty());
  EXPECT_EQ(task_titles(manager), (std::vector<std::string>{"Added", "After"}));

  // The watcher from the initialisation is still running.
  EXPECT_TRUE(sink->wait_for_count(1, milliseconds(10000)));
}

TEST(VaultManager, SecondInitRescansAndReplacesTheWatcher) {
  Vault first;
  Vault second;
  write_file(first.tasks / "one.md", task_file("One"));
  VaultManager manager;
  auto old_sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(init_vault_manager(manager, first.config(), old_sink));
  write_file(first.tasks / "two.md", task_file("Two"));
  // The event for `two.md` is awaited before the watcher is replaced, so this change has been
  // reported before the counts are compared later.
  ASSERT_TRUE(old_sink->wait_for_count(1, milliseconds(10000)));

  auto same_sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(init_vault_manager(manager, first.config(), same_sink));
  // Initialising again with the same directories is a full scan: "Two" was written after the first
  // one and now appears.
  EXPECT_EQ(task_titles(manager), (std::vector<std::string>{"One", "Two"}));

  auto new_sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(init_vault_manager(manager, second.config(), new_sink));
  EXPECT_TRUE(task_titles(manager).empty());
  // Taken once the new watcher is in place and before the old directory is touched, so any
  // increase would come from a directory that is no longer configured.
  const std::size_t old_count = old_sink->count() + same_sink->count();
  write_file(first.tasks / "three.md", task_file("Three"));
  write_file(second.projects / "p.md", "---\ntitle: P\n---\n");
  EXPECT_TRUE(new_sink->wait_for_count(1, milliseconds(10000)));
  // The new sink has already reported by now, and the extra 300 ms give a late event for the old
  // directory time to show itself.
  EXPECT_FALSE(same_sink->wait_for_count(1, milliseconds(300)));
  EXPECT_EQ(old_sink->count() + same_sink->count(), old_count)
      << "a directory no longer configured was reported";
}

TEST(VaultManager, RawContentIsTheFileAsItIsNow) {
  Vault vault;
  write_file(vault.tasks / "a.md", task_file("A"));
  write_file(vault.tasks / "gone.md", task_file("Gone"));
  write_file(vault.tasks / "latin1.md", task_file("Latin"));
  VaultManager manager;
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));
  const std::string id = id_of(vault.tasks / "a.md");

  EXPECT_EQ(*get_entity_raw_content(manager, "task", id), task_file("A"));
  // The mixed line endings and the missing final line break show that the text comes back byte for
  // byte, with nothing normalised.
  const std::string edited = "---\ntitle: Edited\nstatus: done\n---\r\nnew body";
  write_file(vault.tasks / "a.md", edited);
  EXPECT_EQ(*get_entity_raw_content(manager, "task", id), edited);
  EXPECT_EQ(get_task(manager, id)->title, "A") << "the cache keeps the scanned state";

  // Type names have to match exactly, without trimming or folding of case. The message ends with
  // the type as it was given, so for the empty one it ends after the colon and space.
  for (const char* type : {"Task", " task", "task ", "tasks", ""}) {
    EXPECT_EQ(get_entity_raw_content(manager, type, id).error(),
              VaultError(VaultError::ValidationError{"entity_type",
                                                     std::string("Unknown entity type: ") + type}))
        << type;
  }

  // The cache still knows this id, so the failure comes from opening the file and is a read error,
  // not "not found".
  const fs::path gone = vault.tasks / "gone.md";
  fs::remove(gone);
  EXPECT_EQ(get_entity_raw_content(manager, "task", id_of(gone)).error(),
            read_error(gone.string(), "No such file or directory"));

  const fs::path latin = vault.tasks / "latin1.md";
  // The file was valid when it was scanned, so its id is in the cache. The single byte E9 is not
  // valid UTF-8 here, and the read has to fail, not return broken text.
  write_file(latin, "---\ntitle: caf\xE9\nstatus: inbox\n---\n");
  const auto invalid = get_entity_raw_content(manager, "task", id_of(latin));
  ASSERT_FALSE(invalid.has_value());
  // Fatal, because `get_if` is dereferenced on the next line and needs the error to be of this
  // kind.
  ASSERT_EQ(invalid.error().kind(), VaultError::Kind::ReadError);
  EXPECT_EQ(invalid.error().get_if<VaultError::ReadError>()->path, latin.string());
}

TEST(VaultManager, OwnWritesAreOneSharedObject) {
  VaultManager manager;
  // Taken before the vault is initialised. The comparison below is between pointers, so a record
  // replaced during initialisation would fail even if it were equal.
  const auto own = own_writes_of(manager);
  Vault vault;
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), std::make_shared<RecordingSink>()));
  EXPECT_EQ(own_writes_of(manager), own) << "initialisation keeps the record of own writes";
}

// The watcher over the real directories: an own write is no change, and an outside one is
// reported whenever it comes, also when it shares a batch with an own write.
TEST(VaultManager, WatcherReportsOutsideChangesAndNotTheEchoOfOwnWrites) {
  Vault vault;
  VaultManager manager;
  auto sink = std::make_shared<RecordingSink>();
  ASSERT_TRUE(init_vault_manager(manager, vault.config(), sink));
  const fs::path own = vault.tasks / "own.md";
  const auto own_writes = own_writes_of(manager);
  // Shows the order an own write needs: the `Writing` object exists before the file is touched,
  // and `wrote` is told the exact text afterwards. Those bytes are what tells the echo from an
  // outside change.
  auto write_own = [&](std::string_view text) {
    OwnWrites::Writing writing(*own_writes, own.string());
    write_file(own, text);
    writing.wrote(text);
  };

  write_own(task_file("Own"));
  EXPECT_FALSE(sink->wait_for_count(1, milliseconds(400))) << "the echo of an own write";

  // The two delays place the outside write shortly after the own one, where both can be handled
  // together, and well after it, where the own write has been dealt with already.
  const struct {
    const char* name;
    milliseconds after;
  } cases[] = {{"in the same batch", milliseconds(20)}, {"in the next batch", milliseconds(300)}};
  std::size_t expected = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_own(task_file("Mine"));
    std::this_thread::sleep_for(c.after);
    // The same size as the own text: only the bytes tell.
    write_file(own, task_file("Nine"));
    // The totals carry over between the cases, so the first expects 1 and the second 2. The wait
    // for one more has to time out, since the own write must not be reported as well.
    EXPECT_TRUE(sink->wait_for_count(++expected, milliseconds(10000)));
    EXPECT_FALSE(sink->wait_for_count(expected + 1, milliseconds(300))) << "one change, one event";
  }
}

TEST(VaultManager, InsertReplacesByPathAndByIdAndBuildCacheKeepsTheLastOfEach) {
  // The id is computed before `path` is moved into the task; the other way round it would be made
  // from a moved-from string.
  auto task = [](std::string path, std::string title) {
    Task t;
    t.id = entity_id_from_path(path);
    t.path = std::move(path);
    t.title = std::move(title);
    return t;
  };
  // Three tasks go in, two of them with the same path and so the same id. Two entries remain, and
  // the later title "second" wins.
  VaultCache cache = build_cache(
      {task("/v/a.md", "first"), task("/v/b.md", "B"), task("/v/a.md", "second")}, {}, {});
  EXPECT_EQ(cache.tasks.size(), 2u);
  EXPECT_EQ(cache.task_paths.size(), 2u);
  EXPECT_EQ(cache.tasks.at(entity_id_from_path("/v/a.md")).title, "second");

  // Two paths with one id (only a hash collision does that): the later entity wins the id and
  // both paths lead to it.
  Task collided = task("/v/c.md", "collided");
  // Giving the task for `/v/c.md` the id of `/v/b.md` imitates a collision without needing two
  // paths that really hash alike.
  collided.id = entity_id_from_path("/v/b.md");
  insert_task(cache, collided);
  EXPECT_EQ(cache.tasks.at(collided.id).title, "collided");
  EXPECT_EQ(cache.task_paths.at("/v/b.md"), collided.id);
  EXPECT_EQ(cache.task_paths.at("/v/c.md"), collided.id);
}

// The directories are taken in the order tasks, projects, areas. The missing one comes last, so
// the watcher gets through two before it fails, and the error names the path together with the
// system's reason.
TEST(StartVaultWatcher, FailsOnTheFirstDirectoryItCannotWatch) {
  Vault vault;
  const std::string missing = (vault.root.path() / "gone").string();
  DebugLogging debug;
  log::Capture capture;
  auto watcher =
      start_vault_watcher(vault.tasks.string(), vault.projects.string(), missing,
                          std::make_shared<OwnWrites>(), std::make_shared<RecordingSink>());
  ASSERT_FALSE(watcher.has_value());
  EXPECT_EQ(watcher.error(),
            VaultError(VaultError::WatcherError{"Failed to watch directory " + missing +
                                                ": No such file or directory"}));
  std::vector<std::string> lines;
  // Only lines with the manager's target are kept, so lines logged under other targets cannot
  // upset the exact comparison.
  for (const auto& record : capture.records()) {
    if (record.target == kTarget)
      lines.push_back(record.message);
  }
  // A line is expected for each directory that could be watched, in order, and none for the
  // missing one.
  EXPECT_EQ(lines, (std::vector<std::string>{"Watching directory: " + vault.tasks.string(),
                                             "Watching directory: " + vault.projects.string()}));
}

}  // namespace
}  // namespace quorla::vault
