// Fixtures for the command tests: a private temporary folder standing in for HOME and the XDG
// directories, small file helpers, and a way to run code without root's permission override.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "src/commands/app_dirs.h"

namespace quorla::commands::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// HOME is dir/home; XDG_DATA_HOME is unset, so data lives in dir/home/.local/share.
UserEnvironment environment_in(const std::filesystem::path& dir);
std::filesystem::path data_dir_in(const std::filesystem::path& dir);

void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);
// Permission bits of the path (links not followed).
unsigned mode_of(const std::filesystem::path& path);

// Runs body in a child process whose permission checks apply: as root the child drops to the
// unprivileged "nobody" account first. Answers what body answered.
std::string run_unprivileged(const std::function<std::string()>& body);

// The text of the golden file tests/commands/golden/<name>.
std::string golden(std::string_view name);

}  // namespace quorla::commands::testing
