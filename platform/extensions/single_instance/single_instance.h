// Keeps one running instance per user. The first start listens on a Unix domain socket in a
// private per-user directory; a later start connects, hands over its arguments and working
// directory, and exits. Only peers of the same user are heard, messages are size-capped and
// reads time out, so a stray client cannot block or flood the listener.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorla::ext::single_instance {

struct Launch {
  std::vector<std::string> args;
  std::string cwd;
};

// Directory for the socket: $XDG_RUNTIME_DIR/<identifier>, else a per-user folder in /tmp.
std::filesystem::path single_instance_dir(const std::string& identifier);

class SingleInstance {
 public:
  using Callback = std::function<void(Launch)>;

  // The outcome of claiming the instance.
  enum class Role { primary, handed_over };

  // Becomes the primary instance (listening) or hands `launch` to the running one. The callback
  // runs on the listener's thread for each later launch.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> claim(
      const std::filesystem::path& dir, const Launch& launch, Callback callback, Role& role);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  const std::filesystem::path& socket_path() const { return socket_path_; }

  static constexpr std::size_t kMaxMessageBytes = 1 << 20;

 private:
  SingleInstance(std::filesystem::path socket_path, int listen_fd, Callback callback);
  void listen_loop();

  std::filesystem::path socket_path_;
  int listen_fd_;
  int wake_pipe_[2] = {-1, -1};
  Callback callback_;
  std::thread listener_;
};

// Message format: JSON {"args": [...], "cwd": "..."}; exposed for tests.
std::string encode_launch(const Launch& launch);
std::expected<Launch, std::string> decode_launch(const std::string& text);

}  // namespace quorla::ext::single_instance
