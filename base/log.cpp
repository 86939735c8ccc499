#include "base/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>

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

Level from_spdlog(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical:
      return Level::error;
    case spdlog::level::warn:
      return Level::warn;
    case spdlog::level::info:
      return Level::info;
    default:
      return Level::debug;
  }
}

}  // namespace

std::string format_payload(std::string_view target, std::string_view message) {
  return fmt::format("[{}] {}", target, message);
}

void write(Level level, std::string_view target, std::string_view message) {
  try {
    spdlog::default_logger_raw()->log(to_spdlog(level), "{}", format_payload(target, message));
  } catch (...) {
    // Logging must never take the caller down.
  }
}

bool enabled(Level level) {
  return spdlog::default_logger_raw()->should_log(to_spdlog(level));
}

struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Record> records;
  spdlog::sink_ptr sink;
};

namespace {

class CaptureSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CaptureSink(std::shared_ptr<Capture::State> state) : state_(std::move(state)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::string_view payload(msg.payload.data(), msg.payload.size());
    Record record{from_spdlog(msg.level), {}, std::string(payload)};
    if (payload.starts_with('[')) {
      if (auto end = payload.find("] "); end != std::string_view::npos) {
        record.target = std::string(payload.substr(1, end - 1));
        record.message = std::string(payload.substr(end + 2));
      }
    }
    std::lock_guard lock(state_->mutex);
    state_->records.push_back(std::move(record));
  }
  void flush_() override {}

 private:
  std::shared_ptr<Capture::State> state_;
};

}  // namespace

Capture::Capture() : state_(std::make_shared<State>()) {
  state_->sink = std::make_shared<CaptureSink>(state_);
  spdlog::default_logger()->sinks().push_back(state_->sink);
}

Capture::~Capture() {
  auto& sinks = spdlog::default_logger()->sinks();
  sinks.erase(std::remove(sinks.begin(), sinks.end(), state_->sink), sinks.end());
  state_->sink.reset();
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
