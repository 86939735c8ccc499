// The vault the benchmarks scan: 3 x 10,000 files made by bench/vault/gen_vault.py in a
// temporary directory that is removed with the object, unless QUORLA_BENCH_VAULT names one made
// earlier; and an event sink that drops every event. The including target defines
// QUORLA_SOURCE_DIR.
#pragma once

#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "src/vault/manager.h"

extern char** environ;

namespace quorla::bench {

class NullSink : public vault::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

class BenchVault {
 public:
  BenchVault() {
    if (const char* given = std::getenv("QUORLA_BENCH_VAULT")) {
      root_ = given;
      ready_ = true;
      return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorla-bench-vault-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::fprintf(stderr, "could not make a directory for the benchmark vault\n");
      return;
    }
    root_ = pattern;
    generated_ = true;
    ready_ = generate();
    if (!ready_)
      std::fprintf(stderr, "could not generate the benchmark vault\n");
  }
  ~BenchVault() {
    std::error_code ignored;
    if (generated_)
      std::filesystem::remove_all(root_, ignored);
  }
  BenchVault(const BenchVault&) = delete;
  BenchVault& operator=(const BenchVault&) = delete;

  bool ready() const { return ready_; }
  // The three directories, no ignore patterns.
  vault::VaultConfig config() const {
    return vault::VaultConfig{(root_ / "tasks").string(), (root_ / "projects").string(),
                              (root_ / "areas").string(), std::nullopt};
  }

 private:
  bool generate() const {
    const std::string script = QUORLA_SOURCE_DIR "/bench/vault/gen_vault.py";
    const std::string dir = root_.string();
    const char* argv[] = {"python3", script.c_str(), dir.c_str(), "--tasks", "10000", "--projects",
                          "10000",   "--areas",      "10000",     "--seed",  "1",     nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
      return false;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::filesystem::path root_;
  bool generated_ = false;
  bool ready_ = false;
};

}  // namespace quorla::bench
