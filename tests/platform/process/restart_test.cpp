#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/extensions/process/restart.h"

namespace quorla::ext::process {
namespace {

TEST(Restart, ReadsTheInvocationAndExecsTheFileAtThatPath) {
  auto self = current_invocation();
  ASSERT_TRUE(self) << self.error();
  EXPECT_EQ(self->executable, std::filesystem::canonical("/proc/self/exe"));
  ASSERT_FALSE(self->arguments.empty());

  // In a child: restart into a shell script that records its arguments, as a restart after an
  // update runs whatever file now sits at the path.
  std::string pattern = (std::filesystem::temp_directory_path() / "quorla-restart-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  std::filesystem::path dir = pattern;
  std::filesystem::path program = dir / "next";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << (dir / "out").string()
                         << "\"\necho >> \"" << (dir / "out").string()
                         << "\"\nls /proc/self/fd | wc -l >> \"" << (dir / "out").string()
                         << "\"\n";
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  int leaked = open("/dev/null", O_RDONLY);  // not close-on-exec: restart must still close it
  ASSERT_GE(leaked, 0);

  pid_t pid = fork();
  if (pid == 0) {
    restart({program, {"next", "--flag", "quorla://open?path=/a b"}});
    _exit(99);
  }
  close(leaked);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(dir / "out");
  std::string args;
  std::getline(in, args);
  int fds = 0;
  in >> fds;
  EXPECT_EQ(args, "--flag|quorla://open?path=/a b|");
  EXPECT_LE(fds, 4);  // 0, 1, 2 and the directory `ls` reads

  EXPECT_EQ(restart({dir / "missing", {"missing"}}),
            "Could not restart: No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quorla::ext::process
