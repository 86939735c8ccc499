/*
 * Asks the kernel, through `fcntl`, whether a raw descriptor number is still open after moves, a
 * close or a release of its owner, and pins the texts given for error numbers.
 */
#include "base/fd.h"
#include "base/errno_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

namespace quorla::base {
namespace {

bool is_open(int fd) {
  return ::fcntl(fd, F_GETFD) != -1;
}

TEST(UniqueFd, ClosesOnceWhereverItEnds) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    UniqueFd first(raw);
    UniqueFd second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    UniqueFd third;
    third = std::move(second);
    // Two moves have happened and both sources are gone from ownership, yet the number must stay
    // open until `third` leaves the block.
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));

  UniqueFd early(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int held = early.get();
  EXPECT_EQ(early.close(), 0);
  EXPECT_FALSE(is_open(held));
  EXPECT_EQ(early.close(), 0);  // nothing left to close

  UniqueFd kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  int released = kept.release();
  // After the release `kept` owns nothing, so the reset must leave the number open.
  kept.reset();
  EXPECT_TRUE(is_open(released));
  ::close(released);
}

TEST(UniqueFd, CloseReportsTheError) {
  UniqueFd stale(1000000);  // no such descriptor
  EXPECT_EQ(stale.close(), EBADF);
}

TEST(ErrnoText, IsTheSystemsWording) {
  EXPECT_EQ(errno_text(ENOENT), "No such file or directory");
  EXPECT_EQ(errno_text(EISDIR), "Is a directory");
  EXPECT_EQ(errno_text(123456), "Unknown error 123456");
}

}  // namespace
}  // namespace quorla::base
