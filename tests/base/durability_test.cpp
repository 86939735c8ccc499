// What reaches the kernel when the app writes a file: the new content is flushed before the
// rename that puts it in place, and the directory after it, so that after a power loss a saved
// file is neither missing nor empty. One change of a note is one rename, or one exchange of names
// where the note's new text replaces only the text it was made from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/extensions/window_state/window_state_file.h"
#include "src/commands/preferences.h"
#include "src/commands/recovery.h"
#include "src/vault/manager.h"
#include "src/vault/reader.h"
#include "src/vault/write_commands.h"
#include "src/vault/writer.h"

namespace fs = std::filesystem;

namespace {

struct Call {
  std::string name;  // "fsync", "rename" or "exchange"
  fs::path path;     // what was flushed, or what was renamed
  fs::path to;       // the rename's target
};

std::mutex calls_mutex;
std::vector<Call> calls;

fs::path path_of(int fd) {
  std::error_code ignored;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ignored);
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __real_rename(const char* from, const char* to);
extern "C" int __real_renameat2(int from_dir, const char* from, int to_dir, const char* to,
                                unsigned int flags);

extern "C" int __wrap_fsync(int fd) {
  {
    std::lock_guard lock(calls_mutex);
    calls.push_back({"fsync", path_of(fd), {}});
  }
  return __real_fsync(fd);
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  {
    std::error_code ignored;
    std::lock_guard lock(calls_mutex);
    calls.push_back(
        {"rename", fs::weakly_canonical(from, ignored), fs::weakly_canonical(to, ignored)});
  }
  return __real_rename(from, to);
}

extern "C" int __wrap_renameat2(int from_dir, const char* from, int to_dir, const char* to,
                                unsigned int flags) {
  {
    std::error_code ignored;
    std::lock_guard lock(calls_mutex);
    calls.push_back({(flags & RENAME_EXCHANGE) != 0 ? "exchange" : "rename",
                     fs::weakly_canonical(from, ignored), fs::weakly_canonical(to, ignored)});
  }
  return __real_renameat2(from_dir, from, to_dir, to, flags);
}

namespace {

std::vector<Call> take_calls() {
  std::lock_guard lock(calls_mutex);
  return std::exchange(calls, {});
}

class Durability : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorla-durable-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = fs::canonical(pattern);
    take_calls();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary file beside `target` is flushed, renamed over it (or exchanged with it), and
  // the directory flushed, in that order and nothing else.
  static void expect_durable_replace(const std::vector<Call>& seen, const fs::path& target,
                                     std::string_view publish = "rename") {
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "fsync");
    EXPECT_EQ(seen[0].path.parent_path(), target.parent_path());
    EXPECT_NE(seen[0].path, target);
    EXPECT_EQ(seen[1].name, publish);
    EXPECT_EQ(seen[1].path, seen[0].path) << "the renamed file is the flushed one";
    EXPECT_EQ(seen[1].to, target);
    EXPECT_EQ(seen[2].name, "fsync");
    EXPECT_EQ(seen[2].path, target.parent_path()) << "the directory holds the rename";
  }

  fs::path dir_;
};

TEST_F(Durability, EntityFiles) {
  const fs::path target = dir_ / "note.md";
  ASSERT_TRUE(quorla::vault::write_file_atomic(target, "first"));
  expect_durable_replace(take_calls(), target);
  ASSERT_TRUE(quorla::vault::write_file_atomic(target, "second"));
  expect_durable_replace(take_calls(), target);
}

TEST_F(Durability, PreferencesAndRecoveryDocuments) {
  quorla::commands::UserEnvironment env{.home = dir_.string(), .xdg_data_home = std::nullopt};
  const fs::path data = dir_ / ".local" / "share" / quorla::commands::kAppIdentifier;

  ASSERT_TRUE(quorla::commands::save_preferences(env, quorla::commands::default_preferences()));
  expect_durable_replace(take_calls(), data / "preferences.json");

  ASSERT_TRUE(quorla::commands::save_emergency_data(env, "draft-1", nlohmann::json{{"a", 1}}));
  expect_durable_replace(take_calls(), data / "recovery" / "draft-1.json");
}

TEST_F(Durability, WindowState) {
  const fs::path file = dir_ / "config" / quorla::ext::window_state::kWindowStateFileName;
  ASSERT_TRUE(quorla::ext::window_state::write_window_states(file, {{"main", {800, 600, 10, 20}}}));
  expect_durable_replace(take_calls(), file);
}

class NullSink : public quorla::vault::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

TEST_F(Durability, AnUpdateOfFieldsAndBodyIsOneReplacement) {
  using namespace quorla::vault;
  for (const char* name : {"tasks", "projects", "areas"})
    fs::create_directory(dir_ / name);
  const fs::path path = dir_ / "tasks" / "t.md";
  std::ofstream(path) << "---\ntitle: Old\nstatus: inbox\n---\nold body\n";
  VaultManager manager;
  ASSERT_TRUE(init_vault_manager(
      manager,
      {(dir_ / "tasks").string(), (dir_ / "projects").string(), (dir_ / "areas").string(), {}},
      std::make_shared<NullSink>()));
  take_calls();

  TaskUpdate update;
  update.id = entity_id_from_path(path.string());
  update.title = "New";
  update.status = TaskStatus::Done;
  update.body = "new body";
  auto updated = update_task(manager, update);
  ASSERT_TRUE(updated.has_value()) << vault_error_display(updated.error());
  EXPECT_EQ(updated->title, "New");
  EXPECT_EQ(updated->body, "new body");
  expect_durable_replace(take_calls(), path, "exchange");
}

}  // namespace
