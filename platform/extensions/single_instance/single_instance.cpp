/*
 * Keeps one running instance by means of a Unix stream socket in a private directory. A launch
 * first tries to hand itself to whoever listens there, and binds the socket itself only when that
 * fails. The message is one JSON object, ended by the sender shutting down its writing side, and
 * the listener answers with a single byte. One thread accepts and serves the clients in turn and
 * runs the callback. The destructor wakes that thread through a pipe and joins it before it closes
 * the descriptors.
 */
#include "platform/extensions/single_instance/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/errno_text.h"
#include "base/files.h"

namespace quorla::ext::single_instance {
namespace {

// Applies to each single wait, not to a whole exchange.
constexpr int kIoTimeoutMs = 2000;

using base::errno_text;

// A private directory: created 0700 and refused unless it is ours and closed to others.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir) {
  // A missing runtime directory is made as the session would make it: owner-only.
  (void)base::create_private_directories(dir.parent_path());
  // An existing directory is no error here; the checks below decide whether it is acceptable.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected("cannot create " + dir.string() + ": " + errno_text(errno));
  // Opened without following links, so that a link planted in its place is never chmod-ed.
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return std::unexpected(dir.string() + " is not a private directory of this user");
  // Owner and mode are read and changed through the descriptor, so the directory tested is the one
  // that gets the new mode.
  struct stat st {};
  bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
  // A directory of ours with a wider mode is tightened rather than refused: 0755 & 077 is 055, so
  // it is set to 0700.
  if (ours && (st.st_mode & 077) != 0)
    ours = ::fchmod(fd, 0700) == 0;
  ::close(fd);
  if (!ours)
    return std::unexpected(dir.string() + " is not a private directory of this user");
  return {};
}

std::expected<sockaddr_un, std::string> socket_address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The `>=` keeps room for the terminating NUL; with Linux's 108-byte sun_path, 107 bytes is the
  // longest path.
  if (text.size() >= sizeof(addr.sun_path))
    return std::unexpected("socket path too long: " + text);
  std::memcpy(addr.sun_path, text.c_str(), text.size() + 1);
  return addr;
}

bool wait_fd(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  int r;
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR);
  // A poll that reports only an error or a hang-up counts as not ready.
  return r > 0 && (p.revents & events);
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    if (!wait_fd(fd, POLLOUT, kIoTimeoutMs))
      return false;
    // send() may take only part of the data, so `done` advances by what was accepted. MSG_NOSIGNAL
    // turns a closed peer into an error instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer closes its side, within the size cap and the timeout.
std::expected<std::string, std::string> read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    if (!wait_fd(fd, POLLIN, kIoTimeoutMs))
      return std::unexpected("timed out");
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return std::unexpected(errno_text(errno));
    // End of stream marks a complete message, since the format has no length field.
    if (n == 0)
      return out;
    out.append(buffer, static_cast<size_t>(n));
    // Checked after appending, so `out` can exceed the cap by at most one buffer before the read
    // is given up.
    if (out.size() > SingleInstance::kMaxMessageBytes)
      return std::unexpected("message too large");
  }
}

// Hands the launch over; true when a running instance took it.
bool hand_over(const sockaddr_un& addr, const Launch& launch) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return false;
  // The shutdown is part of the protocol: without it the listener's read_all() would wait for more
  // data until it timed out.
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
            write_all(fd, encode_launch(launch)) && ::shutdown(fd, SHUT_WR) == 0;
  if (ok) {
    // The running instance acknowledges after it has read the message.
    char ack = 0;
    // A listener that refuses the message closes without a byte; recv() then returns 0 and the
    // hand-over counts as failed.
    ok = wait_fd(fd, POLLIN, kIoTimeoutMs) && ::recv(fd, &ack, 1, 0) == 1;
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::filesystem::path single_instance_dir(const std::string& identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Unset, empty and relative values all fall through to /tmp. That directory is shared, so the
  // user id keeps users apart: "demo" for user 1000 gives /tmp/demo-1000.
  if (runtime && *runtime == '/')
    return std::filesystem::path(runtime) / identifier;
  return std::filesystem::path("/tmp") / (identifier + "-" + std::to_string(::getuid()));
}

std::string encode_launch(const Launch& launch) {
  nlohmann::json j = {{"args", launch.args}, {"cwd", launch.cwd}};
  // Arguments may hold bytes that are not UTF-8, on which the default handler throws. Here they
  // become U+FFFD, so such an argument arrives altered.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::expected<Launch, std::string> decode_launch(const std::string& text) {
  // With exceptions off, a syntax error gives a discarded value, tested next.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return std::unexpected("not a JSON object");
  Launch launch;
  if (auto it = j.find("args"); it != j.end() && it->is_array()) {
    for (const auto& a : *it) {
      if (!a.is_string())
        return std::unexpected("args must be texts");
      launch.args.push_back(a.get<std::string>());
    }
  } else {
    return std::unexpected("args missing");
  }
  // The working directory is optional and stays empty when it is missing or not a string; "args"
  // is required.
  if (auto it = j.find("cwd"); it != j.end() && it->is_string())
    launch.cwd = it->get<std::string>();
  return launch;
}

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::claim(
    const std::filesystem::path& dir, const Launch& launch, Callback callback, Role& role) {
  if (auto ok = ensure_private_dir(dir); !ok)
    return std::unexpected(ok.error());
  const auto path = dir / "instance.sock";
  auto addr = socket_address(path);
  if (!addr)
    return std::unexpected(addr.error());

  // Two attempts: a stale socket left by a crashed instance is removed once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Tried again in the second round too, because another launch may have bound the path in the
    // meantime.
    if (hand_over(*addr, launch)) {
      role = Role::handed_over;
      return std::unique_ptr<SingleInstance>();
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
      return std::unexpected("socket: " + errno_text(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) == 0) {
      if (::listen(fd, 8) != 0) {
        // Saved first, because close() may overwrite errno.
        int err = errno;
        ::close(fd);
        return std::unexpected("listen: " + errno_text(err));
      }
      role = Role::primary;
      return std::unique_ptr<SingleInstance>(new SingleInstance(path, fd, std::move(callback)));
    }
    int err = errno;
    ::close(fd);
    // Only an address in use is worth a second round; other errors would recur.
    if (err != EADDRINUSE)
      return std::unexpected("bind: " + errno_text(err));
    // Nobody answered on an existing socket: it is stale.
    ::unlink(path.c_str());
  }
  return std::unexpected("could not claim " + path.string());
}

SingleInstance::SingleInstance(std::filesystem::path socket_path, int listen_fd, Callback callback)
    : socket_path_(std::move(socket_path)), listen_fd_(listen_fd), callback_(std::move(callback)) {
  if (::pipe2(wake_pipe_, O_CLOEXEC) != 0)
    wake_pipe_[0] = wake_pipe_[1] = -1;
  // Started last, because the loop reads the pipe's descriptors as soon as it runs.
  listener_ = std::thread([this] { listen_loop(); });
}

// The descriptors are closed only after the join, so the loop cannot poll a closed or reused
// number. The callback must not destroy the instance: the thread would then be joining itself.
SingleInstance::~SingleInstance() {
  if (wake_pipe_[1] >= 0) {
    char b = 1;
    (void)!::write(wake_pipe_[1], &b, 1);
  }
  if (listener_.joinable())
    listener_.join();
  ::close(listen_fd_);
  ::unlink(socket_path_.c_str());
  for (int fd : wake_pipe_)
    if (fd >= 0)
      ::close(fd);
}

void SingleInstance::listen_loop() {
  for (;;) {
    // Both revents start at 0, so the test of the second entry below also holds when only the
    // first one is polled.
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
    int r = ::poll(fds, wake_pipe_[0] >= 0 ? 2 : 1, -1);
    if (r < 0 && errno == EINTR)
      continue;
    // The wake-up is tested before the socket, so a connection that arrives together with it is
    // not served.
    if (r < 0 || (fds[1].revents & POLLIN))
      return;
    if (!(fds[0].revents & POLLIN))
      continue;
    int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
      continue;
    ucred peer{};
    socklen_t len = sizeof peer;
    // Connections from other users are closed without an acknowledgement.
    bool same_user =
        ::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0 && peer.uid == ::getuid();
    if (same_user) {
      auto text = read_all(client);
      if (text) {
        if (auto launch = decode_launch(*text)) {
          // Sent before the callback runs, so the other process can exit without waiting for it.
          // The byte means that the launch was read and understood, not that it was handled.
          char ack = 1;
          (void)!::send(client, &ack, 1, MSG_NOSIGNAL);
          ::close(client);
          if (callback_)
            callback_(std::move(*launch));
          // The client is already closed on this path; falling through would close the same number
          // twice.
          continue;
        }
      }
    }
    ::close(client);
  }
}

}  // namespace quorla::ext::single_instance
