// The system's one logging facade: levels error, warn, info and debug, each message tagged with
// the target of the module that writes it ("quorla_desktop_lib::vault::scanner", ...).
// Messages go to the process's default spdlog logger; the shell decides its sinks (standard
// output, the web views' console, the log file). Info and above are recorded.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorla::log {

enum class Level { error, warn, info, debug };

struct Record {
  Level level;
  std::string target;
  std::string message;
  bool operator==(const Record&) const = default;
};

// Writes one message. Never throws.
void write(Level level, std::string_view target, std::string_view message);

// Whether a message at `level` would reach any sink; lets hot paths skip formatting one that
// would be dropped.
bool enabled(Level level);

template <typename... Args>
void error(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::error, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void warn(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::warn, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void info(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  write(Level::info, target, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void debug(std::string_view target, fmt::format_string<Args...> format, Args&&... args) {
  if (!enabled(Level::debug))
    return;
  write(Level::debug, target, fmt::format(format, std::forward<Args>(args)...));
}

// The text a record is written as: "[target] message".
std::string format_payload(std::string_view target, std::string_view message);

// For tests: records every message written through this facade while it lives, on any thread
// (info and above, as recorded). Captures may come and go while other threads log.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Record> records() const;
  // True when a record of this level and target has exactly this message.
  bool contains(Level level, std::string_view target, std::string_view message) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace quorla::log
