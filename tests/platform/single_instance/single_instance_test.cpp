/*
 * Exercises claim() over a real Unix socket in a fresh directory for each test. The first claim on
 * a directory becomes primary and receives launches through its callback; a later one hands its
 * launch over and gets no instance. Other tests prepare the directory beforehand with a dead
 * socket, a link or wide permissions, or write raw bytes to the primary's socket.
 */
#include "platform/extensions/single_instance/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>

namespace quorla::ext::single_instance {
namespace {

// Owns a unique parent directory and removes it with its contents. path() names a child that does
// not exist yet, so a test can leave its creation to claim() or put something else in its place.
class TempDir {
 public:
  TempDir() {
    // mkdtemp() replaces the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/quorla-si-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path path() const { return path_ / "run"; }

 private:
  std::filesystem::path path_;
};

// Gathers launches from whichever thread runs the callback; `mutex` guards the vector. The
// callback keeps a pointer to this object, so the tests declare it before the instance and it is
// destroyed after it.
struct Received {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<Launch> launches;
  bool wait_for(size_t n) {
    std::unique_lock lock(mutex);
    // The predicate is tested before the first wait, so launches that came in earlier count too.
    // The result is false if fewer than n have arrived after 10 seconds.
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return launches.size() >= n; });
  }
  SingleInstance::Callback callback() {
    return [this](Launch l) {
      std::lock_guard lock(mutex);
      launches.push_back(std::move(l));
      cv.notify_all();
    };
  }
};

TEST(SingleInstance, SecondLaunchHandsOverArgumentsAndWorkingDirectory) {
  TempDir dir;
  Received received;
  SingleInstance::Role role;
  auto first =
      SingleInstance::claim(dir.path(), {{"quorla-desktop"}, "/a"}, received.callback(), role);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(role, SingleInstance::Role::primary);
  // The mask keeps the nine rwx bits and drops set-id and sticky bits, so this compares with mode
  // 0700.
  EXPECT_EQ(std::filesystem::status(dir.path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);

  SingleInstance::Role second_role;
  auto second = SingleInstance::claim(
      dir.path(), {{"quorla-desktop", "quorla://open?path=%2Fx"}, "/b"}, {}, second_role);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second_role, SingleInstance::Role::handed_over);
  // Handing over is a success without an instance: the result holds a value, and that value is
  // null.
  EXPECT_EQ(*second, nullptr);

  // The callback may run after the second claim() has returned, so the test waits before it reads
  // the launch.
  ASSERT_TRUE(received.wait_for(1));
  EXPECT_EQ(received.launches[0].args,
            (std::vector<std::string>{"quorla-desktop", "quorla://open?path=%2Fx"}));
  EXPECT_EQ(received.launches[0].cwd, "/b");
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceIsReplaced) {
  TempDir dir;
  std::filesystem::create_directories(dir.path());
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  {
    // A socket file that nobody listens on, as a crash leaves it.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = (dir.path() / "instance.sock").string();
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    // bind() creates the socket file and close() does not remove it, so the path stays behind with
    // no listener.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
  }
  SingleInstance::Role role;
  auto claimed = SingleInstance::claim(dir.path(), {{"x"}, "/"}, {}, role);
  ASSERT_TRUE(claimed) << claimed.error();
  EXPECT_EQ(role, SingleInstance::Role::primary);
}

TEST(SingleInstance, RefusesALinkInPlaceOfTheDirectoryAndLeavesItsTargetAlone) {
  TempDir dir;
  auto target = dir.path().parent_path() / "shared";
  std::filesystem::create_directories(target);
  // Mode 0777 makes a followed link visible: had claim() tightened the directory through the link,
  // the check at the end would find the target's bits changed.
  std::filesystem::permissions(target, std::filesystem::perms::all);
  std::filesystem::create_directory_symlink(target, dir.path());
  SingleInstance::Role role;
  auto claimed = SingleInstance::claim(dir.path(), {{"x"}, "/"}, {}, role);
  EXPECT_FALSE(claimed);
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::all);
}

TEST(SingleInstance, TightensADirectoryOpenToOthers) {
  TempDir dir;
  std::filesystem::create_directories(dir.path());
  std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
  SingleInstance::Role role;
  ASSERT_TRUE(SingleInstance::claim(dir.path(), {{"x"}, "/"}, {}, role));
  EXPECT_EQ(std::filesystem::status(dir.path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(SingleInstance, GarbageAndOversizedMessagesAreDroppedAndTheListenerGoesOn) {
  TempDir dir;
  Received received;
  SingleInstance::Role role;
  auto first = SingleInstance::claim(dir.path(), {{"x"}, "/"}, received.callback(), role);
  ASSERT_TRUE(first);
  // Sends bytes as they are, without encode_launch(), then ends the sending side and waits for a
  // byte, end of stream or an error, so the listener has reacted before the next message goes out.
  auto send_raw = [&](const std::string& data) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string p = (*first)->socket_path().string();
    std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    size_t done = 0;
    while (done < data.size()) {
      // send() may take part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
      // peer into an error; otherwise SIGPIPE would end the whole test program.
      ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0)
        break;  // the listener closed on us: expected for the oversized message
      done += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char ack;
    (void)::recv(fd, &ack, 1, 0);
    ::close(fd);
  };
  send_raw("not json");
  send_raw(std::string(SingleInstance::kMaxMessageBytes + 10, 'a'));
  SingleInstance::Role second_role;
  // A valid launch sent last shows that the listener outlived both bad messages.
  ASSERT_TRUE(SingleInstance::claim(dir.path(), {{"after"}, "/c"}, {}, second_role));
  ASSERT_TRUE(received.wait_for(1));
  // Exactly one launch: a callback run for either of the earlier messages would have added
  // another.
  ASSERT_EQ(received.launches.size(), 1u);
  EXPECT_EQ(received.launches[0].args, std::vector<std::string>{"after"});
}

TEST(SingleInstance, LaunchMessageRoundTrip) {
  // The byte 0xff is not valid UTF-8, and encoding must still give a message that decodes. What
  // that argument turns into is not checked.
  Launch launch{{"a", "b c", "\xff"}, "/w"};
  auto decoded = decode_launch(encode_launch(launch));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->args[1], "b c");
  EXPECT_EQ(decoded->cwd, "/w");
  // Valid JSON is not enough: a top-level array is refused, and so is an object whose argument is
  // a number.
  EXPECT_FALSE(decode_launch("[1]"));
  EXPECT_FALSE(decode_launch(R"({"args":[1]})"));
}

}  // namespace
}  // namespace quorla::ext::single_instance
