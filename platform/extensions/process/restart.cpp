/*
 * Captures how this process was started and can later replace it with a fresh run of the same
 * command line. The two halves are separate because the executable's path has to be read early,
 * while the replacement comes at the very end.
 */
#include "platform/extensions/process/restart.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/errno_text.h"

namespace quorla::ext::process {

std::expected<Invocation, std::string> current_invocation() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected("Could not find the running executable: " + error.message());
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The iterators read the buffer directly and leave the stream's state alone, so this catches a
  // file that could not be opened.
  if (!in.eof() && in.fail()) {
    return std::unexpected(std::string("Could not read the process's arguments"));
  }
  Invocation invocation{executable, {}};
  std::size_t start = 0;
  // Arguments end in NUL and empty ones are kept: "app\0--x\0\0" gives "app", "--x" and "". The
  // last terminator adds no further entry.
  while (start < cmdline.size()) {
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) {
      end = cmdline.size();
    }
    invocation.arguments.push_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  if (invocation.arguments.empty()) {
    invocation.arguments.push_back(executable.string());
  }
  return invocation;
}

std::string restart(const Invocation& invocation) {
  std::vector<char*> argv;
  for (const std::string& argument : invocation.arguments) {
    // The pointers borrow the strings of `invocation`, which must stay unchanged until execv.
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  // Sockets and files of this run (X connection, web processes, the instance lock) must not
  // leak into the next one.
  syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  // On success the new program keeps the process id and the environment, and nothing after this
  // line runs.
  execv(invocation.executable.c_str(), argv.data());
  return std::string("Could not restart: ") + base::errno_text(errno);
}

}  // namespace quorla::ext::process
