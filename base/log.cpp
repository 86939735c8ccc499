#include "base/log.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

namespace quorla::log {
namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::error:
      return spdlog::level::err;
    case Level::warn:
      return spdlog::level::warn;
    case Level::info:
      return spdlog::level::info;
    case Level::debug:
      return spdlog::level::debug;
  }
  return spdlog::level::info;
}

}  // namespace

std::string format_payload(std::string_view target, std::string_view message) {
  return fmt::format("[{}] {}", target, message);
}

struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Record> records;
};

namespace {

// The live captures. They are fed here, beside the logger, rather than as sinks of their own:
// the logger's list of sinks is read without a lock by every thread that logs, so adding or
// removing a sink while a watcher or a scan logs broke the list under them. The list below is
// changed and read only under its lock, and `any` spares each message that lock while there
// are no captures, which is always outside the tests.
struct Captures {
  std::mutex mutex;
  std::vector<Capture::State*> live;
  std::atomic<bool> any = false;
};

Captures& captures() {
  static Captures all;
  return all;
}

void feed_captures(Level level, std::string_view target, std::string_view message) {
  Captures& all = captures();
  if (!all.any.load(std::memory_order_acquire))
    return;
  std::lock_guard lock(all.mutex);
  for (Capture::State* state : all.live) {
    std::lock_guard record_lock(state->mutex);
    state->records.push_back(Record{level, std::string(target), std::string(message)});
  }
}

}  // namespace

void write(Level level, std::string_view target, std::string_view message) {
  try {
    auto* logger = spdlog::default_logger_raw();
    const auto spdlog_level = to_spdlog(level);
    // A message the logger drops (debug at its default level) is not recorded either.
    if (!logger->should_log(spdlog_level))
      return;
    logger->log(spdlog_level, "{}", format_payload(target, message));
    feed_captures(level, target, message);
  } catch (...) {
    // Logging must never take the caller down.
  }
}

bool enabled(Level level) {
  return spdlog::default_logger_raw()->should_log(to_spdlog(level));
}

Capture::Capture() : state_(std::make_shared<State>()) {
  Captures& all = captures();
  std::lock_guard lock(all.mutex);
  all.live.push_back(state_.get());
  all.any.store(true, std::memory_order_release);
}

Capture::~Capture() {
  Captures& all = captures();
  std::lock_guard lock(all.mutex);
  std::erase(all.live, state_.get());
  all.any.store(!all.live.empty(), std::memory_order_release);
}

std::vector<Record> Capture::records() const {
  std::lock_guard lock(state_->mutex);
  return state_->records;
}

bool Capture::contains(Level level, std::string_view target, std::string_view message) const {
  std::lock_guard lock(state_->mutex);
  return std::any_of(state_->records.begin(), state_->records.end(), [&](const Record& r) {
    return r.level == level && r.target == target && r.message == message;
  });
}

}  // namespace quorla::log
