// A writer killed at any moment leaves the old file or the new one, never a mix or nothing.
#include "src/vault/reader.h"
#include "src/vault/writer.h"
#include "tests/vault/writer_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

TEST(CrashSafety, KilledUpdateLeavesOldOrNewContent) {
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and it creates a
  // fresh directory for this run.
  std::string pattern = (fs::temp_directory_path() / "quorla-crash-XXXXXX").string();
  fs::path dir = mkdtemp(pattern.data());
  fs::path task = dir / "task.md";
  // A large body makes a torn write visible.
  std::string body;
  for (int i = 0; i < 4000; ++i) {
    body += "line " + std::to_string(i) + " of the notes\n";
  }
  // The file thus ends without a newline, and the parsed body is compared with exactly this text
  // below.
  body.pop_back();
  auto version = [&](std::string_view title) {
    return fmt::format("---\ntitle: {}\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n{}",
                       title, body);
  };
  const std::string old_text = version("Old");
  const std::string new_text = version("New");
  ASSERT_TRUE(write_file_atomic(task, old_text).has_value());

  // The fixed seed repeats the same delays on each run of a build.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  // The task file is not restored between rounds; each child starts from whatever the previous
  // kill left behind.
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // 1705314600 is 2024-01-15T10:30:00Z, the updated-at in both expected texts, so a rewrite
      // changes nothing but the title.
      Clock clock = [] { return std::chrono::sys_seconds(std::chrono::seconds(1705314600)); };
      for (int i = 0;; ++i) {
        std::vector<FieldUpdate> updates = {{"title", i % 2 == 0 ? "New" : "Old"}};
        if (!update_frontmatter_fields(task.string(), updates, clock)) {
          // _exit skips the exit handlers and stream buffers copied from the test process.
          _exit(3);
        }
      }
    }
    // Between 0 and 20 ms, so the kill can land before the first write or in the midst of a later
    // one.
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child that was not killed by a signal must have left through _exit(3), which means an
    // update failed.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own in round " << round;

    ASSERT_TRUE(fs::exists(task)) << "round " << round;
    std::string text = read_file(task);
    ASSERT_TRUE(text == old_text || text == new_text)
        << "round " << round << ": torn file of " << text.size() << " bytes";
    auto parsed = parse_task_file(task.string());
    ASSERT_TRUE(parsed.has_value()) << "round " << round;
    EXPECT_EQ(parsed->body, body);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorla::vault
