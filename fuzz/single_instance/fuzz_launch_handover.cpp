// What a second start hands to the running instance through the single-instance socket. Any
// bytes a peer sends are either taken, acknowledged and delivered once as exactly the launch the
// message decodes to, or refused without an acknowledgement and without a delivery; a message
// over the size cap is refused whatever it holds, one of exactly the cap is taken (checked once,
// at start). Launches the second start encodes (its arguments may be any bytes) decode to the
// same launch, with U+FFFD for bytes that are not UTF-8.
//
// Input: byte 0 chooses the check. 0xFF sends the rest after byte 1 padded with blanks to 1 to 4
// bytes over the cap (byte 1 says how many). Otherwise, modulo 3: 0 decodes the rest in process,
// 1 sends it over the socket to the listening instance, 2 encodes it as a launch (arguments
// separated by NUL, the last text the working directory) and decodes that.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/extensions/single_instance/launch_relay.h"
#include "platform/extensions/single_instance/single_instance.h"

namespace {

using namespace quorla::ext::single_instance;
namespace fs = std::filesystem;

[[noreturn]] void fail(const char* why, std::string_view text = {}) {
  std::fprintf(stderr, "fuzz_launch_handover: %s\n%.*s\n", why,
               static_cast<int>(std::min<std::size_t>(text.size(), 4096)), text.data());
  std::abort();
}

constexpr std::uint8_t kPaddedOverTheCap = 0xff;

bool same(const Launch& a, const Launch& b) {
  return a.args == b.args && a.cwd == b.cwd;
}

// The listening instance, its delivered launches in order.
class Listener {
 public:
  Listener() {
    std::string pattern = (fs::temp_directory_path() / "quorla-fuzz-handover-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      fail("cannot make the temporary directory");
    dir_ = pattern;
    relay_.attach([this](Launch launch) {
      std::lock_guard lock(mutex_);
      delivered_.push_back(std::move(launch));
      arrived_.notify_all();
    });
    SingleInstance::Role role = SingleInstance::Role::handed_over;
    auto claimed =
        SingleInstance::claim(dir_ / "instance", {{"first"}, "/"}, relay_.callback(), role);
    if (!claimed || role != SingleInstance::Role::primary)
      fail("cannot listen", claimed ? "" : claimed.error());
    instance_ = std::move(*claimed);
  }
  ~Listener() {
    instance_.reset();
    relay_.close();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  const fs::path& socket_path() const { return instance_->socket_path(); }

  // The launch delivered after an acknowledgement; the listener hands it on just after it has
  // acknowledged.
  Launch take_delivery() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, std::chrono::seconds(5), [&] { return !delivered_.empty(); }))
      fail("an acknowledged launch was not delivered");
    if (delivered_.size() != 1)
      fail("one message was delivered more than once, or a refused one was delivered");
    Launch launch = std::move(delivered_.front());
    delivered_.pop_front();
    return launch;
  }

  bool nothing_delivered() {
    std::lock_guard lock(mutex_);
    return delivered_.empty();
  }

 private:
  fs::path dir_;
  LaunchRelay relay_;
  std::unique_ptr<SingleInstance> instance_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Launch> delivered_;
};

Listener& listener() {
  static Listener instance;
  return instance;
}

// Sends `message` as a second start would and says whether it was acknowledged.
bool send_message(const fs::path& socket_path, std::string_view message) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    fail("socket");
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    fail("connect");
  // The listener stops reading past the cap: what it does not read is simply not sent. The
  // fuzzer's own timers interrupt calls that wait.
  while (!message.empty()) {
    ssize_t n = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    message.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
  pollfd p{fd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, 5000);
  } while (ready < 0 && errno == EINTR);
  char ack = 0;
  ssize_t got;
  do {
    got = ready > 0 ? ::recv(fd, &ack, 1, 0) : 0;
  } while (got < 0 && errno == EINTR);
  bool acknowledged = got == 1;
  ::close(fd);
  return acknowledged;
}

// Sends `content` followed by `padding` blanks, which change nothing in what it decodes to.
void check_handover(std::string_view content, std::size_t padding = 0) {
  Listener& instance = listener();
  if (!instance.nothing_delivered())
    fail("a refused message was delivered");
  std::string message(content);
  message.append(padding, ' ');
  bool acknowledged = send_message(instance.socket_path(), message);
  if (message.size() > SingleInstance::kMaxMessageBytes) {
    if (acknowledged)
      fail("a message over the size cap was taken");
    return;
  }
  auto decoded = decode_launch(std::string(content));
  if (acknowledged != decoded.has_value())
    fail(acknowledged ? "a message that does not decode was taken"
                      : "a message that decodes was refused",
         content);
  if (acknowledged && !same(instance.take_delivery(), *decoded))
    fail("the delivered launch is not the one sent", content);
}

void check_decoding(std::string_view text) {
  auto launch = decode_launch(std::string(text));
  if (!launch) {
    if (launch.error().empty())
      fail("a message was refused without a reason");
    return;
  }
  auto again = decode_launch(encode_launch(*launch));
  if (!again || !same(*again, *launch))
    fail("a decoded launch does not survive encoding", text);
}

// U+FFFD for each byte that does not start a well-formed character, as the JSON encoder gives.
std::string with_replacements(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void check_encoding(std::string_view text) {
  Launch launch;
  std::size_t end;
  while ((end = text.find('\0')) != std::string_view::npos) {
    launch.args.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  launch.cwd = std::string(text);
  auto decoded = decode_launch(encode_launch(launch));
  if (!decoded || decoded->args.size() != launch.args.size())
    fail("an encoded launch does not decode");
  for (std::size_t i = 0; i < launch.args.size(); ++i) {
    if (nlohmann::json(decoded->args[i]).dump() != with_replacements(launch.args[i]))
      fail("an argument changed on its way", launch.args[i]);
  }
  if (nlohmann::json(decoded->cwd).dump() != with_replacements(launch.cwd))
    fail("the working directory changed on its way", launch.cwd);
}

}  // namespace

// A message of exactly the cap is taken: checked once, as parsing about 1 MiB takes the
// instrumented listener too long to do it for many inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string_view launch = R"({"args":["quorla://open?view=today"],"cwd":"/"})";
  check_handover(launch, SingleInstance::kMaxMessageBytes - launch.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] == kPaddedOverTheCap) {
    // Refused whatever it holds, and cheap: the listener stops reading at the cap.
    std::size_t excess = rest.empty() ? 1 : 1 + static_cast<std::uint8_t>(rest[0]) % 4;
    std::string_view content = rest.empty() ? rest : rest.substr(1);
    std::size_t length = SingleInstance::kMaxMessageBytes + excess;
    check_handover(content, length > content.size() ? length - content.size() : 0);
    return 0;
  }
  switch (data[0] % 3) {
    case 0:
      check_decoding(rest);
      break;
    case 1:
      check_handover(rest);
      break;
    default:
      check_encoding(rest);
      break;
  }
  return 0;
}
