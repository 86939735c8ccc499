// Stands in for the C library's renameat2 in the one test program that includes this: while
// `refuse_exchanges` is set, an exchange of two names is refused with EINVAL, as file systems
// without it refuse it, and `before_exchange`, when set, runs right before each exchange that is
// made. Every other rename goes to the kernel as it came.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>

namespace quorla::testing {

inline std::atomic<bool> refuse_exchanges{false};
inline std::function<void()> before_exchange;

}  // namespace quorla::testing

extern "C" int renameat2(int from_dir, const char* from, int to_dir, const char* to,
                         unsigned int flags) noexcept {
  if ((flags & RENAME_EXCHANGE) != 0) {
    if (quorla::testing::refuse_exchanges) {
      errno = EINVAL;
      return -1;
    }
    if (quorla::testing::before_exchange) {
      quorla::testing::before_exchange();
    }
  }
  return static_cast<int>(::syscall(SYS_renameat2, from_dir, from, to_dir, to, flags));
}
