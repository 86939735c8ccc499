/*
 * These helpers give a test its own directory tree and let it prepare and inspect files there. A
 * TempDir owns the tree and removes it at the end; the environment and data folder are both
 * derived from its path and have to agree with each other. Setup problems are thrown as
 * exceptions, while the inspecting helpers answer with an empty text or zero. One helper forks, so
 * that code can meet real permission checks even when the tests run as root.
 */
#include "tests/commands/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quorla::commands::testing {

// mkdtemp replaces the six X characters in place, so the pattern must be a writable string;
// afterwards it holds the real path.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorla-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

// Errors are ignored because a destructor must not throw. Each folder gets its permissions back
// before the iterator steps into it, and links are skipped because chmod would change their
// target.
TempDir::~TempDir() {
  std::error_code ignored;
  // Tests leave read-only folders behind; make them removable first.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      chmod(it->path().c_str(), 0700);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

UserEnvironment environment_in(const std::filesystem::path& dir) {
  return UserEnvironment{.home = (dir / "home").string(), .xdg_data_home = std::nullopt};
}

// Computes the path without creating it. It must match the layout that environment_in leads to, or
// tests would look in the wrong folder.
std::filesystem::path data_dir_in(const std::filesystem::path& dir) {
  return dir / "home" / ".local" / "share" / kAppIdentifier;
}

// Creates missing parent folders and replaces earlier content; binary mode keeps the bytes exact.
void write_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Answers 0 when the path cannot be examined, the same as for a file without permission bits.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    return 0;
  }
  return info.st_mode & 07777;
}

std::string run_unprivileged(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe(channel) != 0) {
    throw std::runtime_error("pipe failed");
  }
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    // The group has to change first, since after setuid the process no longer has the right to
    // change it.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(2);
    }
    std::string answer = body();
    ssize_t written = write(channel[1], answer.data(), answer.size());
    // _exit leaves without running the parent's exit handlers or flushing its copied output
    // buffers a second time.
    _exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 3);
  }
  // The parent must close its own write end, or the read loop below would never see the end of the
  // data.
  close(channel[1]);
  std::string answer;
  char buffer[4096];
  ssize_t got;
  while ((got = read(channel[0], buffer, sizeof buffer)) > 0) {
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A failed account switch (2), a short write (3) or a death by signal becomes an exception, so
  // it cannot pass for an answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("unprivileged child failed");
  }
  return answer;
}

// Without the variable the path is relative to the current directory. A missing golden file gives
// an empty text.
std::string golden(std::string_view name) {
  const char* source = std::getenv("QUORLA_SOURCE_DIR");
  std::filesystem::path root = source != nullptr ? source : ".";
  return read_file(root / "tests" / "commands" / "golden" / name);
}

}  // namespace quorla::commands::testing
