// Updates that change a task's title and body together, killed at random moments: every file holds
// its old content or its new content whole, and the next initialisation of the vault leaves no
// temporary file of the writer behind. QUORLA_KILL_ROUNDS sets the number of kills (CTest runs a
// few hundred; a thousand is a longer run by hand).
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "base/log.h"
#include "src/vault/manager.h"
#include "src/vault/reader.h"
#include "src/vault/write_commands.h"
#include "src/vault/writer.h"
#include "tests/vault/test_support.h"
#include "tests/vault/writer_support.h"

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

class NullSink : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

int rounds() {
  const char* text = std::getenv("QUORLA_KILL_ROUNDS");
  int n = text ? std::atoi(text) : 0;
  return n > 0 ? n : 200;
}

// A body large enough that a write takes a while and a torn one shows.
std::string notes(std::string_view which) {
  std::string body;
  for (int i = 0; i < 4000; ++i)
    body += fmt::format("line {} of the {} notes\n", i, which);
  return body;
}

std::string file_text(std::string_view title, std::string_view body) {
  return fmt::format("---\ntitle: {}\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n{}",
                     title, body);
}

std::vector<fs::path> temporary_files(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().starts_with(kTemporaryPrefix))
      found.push_back(entry.path());
  }
  return found;
}

// The child: a vault of its own over the same folders, updating every file in turn, flipping each
// between the two versions, until it is killed.
[[noreturn]] void update_until_killed(const VaultConfig& config, const std::vector<fs::path>& files,
                                      int ready_fd) {
  spdlog::default_logger()->set_level(spdlog::level::warn);
  VaultManager manager;
  if (!init_vault_manager(manager, config, std::make_shared<NullSink>()))
    _exit(2);
  // The bodies as the reader gives them, without the final line ending that the file keeps.
  std::string old_body = notes("old");
  std::string new_body = notes("new");
  old_body.pop_back();
  new_body.pop_back();
  if (::write(ready_fd, "r", 1) != 1)
    _exit(2);
  for (int i = 0;; ++i) {
    for (const fs::path& file : files) {
      auto task = parse_task_file(file.string());
      if (!task)
        _exit(3);
      bool was_old = task->title == "Old";
      TaskUpdate update;
      update.id = task->id;
      update.title = was_old ? "New" : "Old";
      update.body = was_old ? new_body : old_body;
      if (!update_task(manager, update, fixed_clock()))
        _exit(4);
    }
  }
}

TEST(KilledUpdates, LeaveEveryFileOldOrNewAndNoTemporaryFileAfterTheNextStart) {
  TempDir root;
  const fs::path tasks = root.path() / "tasks";
  for (const char* dir : {"tasks", "projects", "areas"})
    fs::create_directory(root.path() / dir);
  const VaultConfig config{
      tasks.string(), (root.path() / "projects").string(), (root.path() / "areas").string(), {}};
  const std::string old_text = file_text("Old", notes("old"));
  const std::string new_text = file_text("New", notes("new"));
  std::vector<fs::path> files;
  for (int i = 0; i < 3; ++i) {
    files.push_back(tasks / fmt::format("task-{}.md", i));
    write_file(files.back(), old_text);
  }

  const int total = rounds();
  std::mt19937 random(21);
  std::uniform_int_distribution<int> delay_us(0, 15000);
  int new_seen = 0;
  for (int round = 0; round < total; ++round) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      update_until_killed(config, files, ready[1]);
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child did not start in round " << round;
    ::close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status))
        << "the child stopped on its own in round " << round << " with " << WEXITSTATUS(status);

    for (const fs::path& file : files) {
      ASSERT_TRUE(fs::exists(file)) << "round " << round;
      std::string text = read_file(file);
      ASSERT_TRUE(text == old_text || text == new_text)
          << "round " << round << ": " << file.filename() << " holds neither version whole ("
          << text.size() << " bytes, " << text.substr(4, text.find('\n', 4) - 4) << ", body "
          << (text.find("of the new notes") != std::string::npos ? "new" : "old") << ")";
      new_seen += text == new_text;
    }
  }

  // The next start comes later than the last write: what is left is old by then.
  std::vector<fs::path> left = temporary_files(tasks);
  const timespec long_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  for (const fs::path& file : left)
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), long_ago, 0), 0);
  std::uintmax_t left_bytes = 0;
  for (const fs::path& file : left)
    left_bytes += fs::file_size(file);

  log::Capture capture;
  VaultManager manager;
  ASSERT_TRUE(init_vault_manager(manager, config, std::make_shared<NullSink>()));
  EXPECT_TRUE(temporary_files(tasks).empty());
  if (!left.empty()) {
    EXPECT_TRUE(capture.contains(
        log::Level::info, "quorla_desktop_lib::vault::manager",
        fmt::format("Removed {} leftover temporary files from {}", left.size(), tasks.string())));
  }
  auto listed = list_tasks(manager);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), files.size());
  std::cout << fmt::format(
      "{} kills, {} file checks: {} new, {} old, none torn; {} temporary files ({} bytes) "
      "left, all removed by the next initialisation\n",
      total, total * files.size(), new_seen, total * files.size() - new_seen, left.size(),
      left_bytes);
}

}  // namespace
}  // namespace quorla::vault
