#include "platform/extensions/log/log_sinks.h"

#include <fcntl.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <system_error>

#include "base/errno_text.h"
#include "base/files.h"

namespace quorla::ext::log {
namespace {

class PageSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit PageSink(PageLogForwarder forward) : forward_(std::move(forward)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    spdlog::memory_buf_t formatted;
    formatter_->format(msg, formatted);
    std::string text(formatted.data(), formatted.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
      text.pop_back();
    forward_(level_name(msg.level), text);
  }
  void flush_() override {}

 private:
  static std::string level_name(spdlog::level::level_enum level) {
    switch (level) {
      case spdlog::level::err:
      case spdlog::level::critical:
        return "error";
      case spdlog::level::warn:
        return "warn";
      case spdlog::level::info:
        return "info";
      default:
        return "debug";
    }
  }
  PageLogForwarder forward_;
};

// The log holds task titles and vault paths: its files are as private as the rest of the app's
// data. A file is created 0600 before the sink opens it (at start and after each rotation), and
// one left by an earlier version is made 0600 once open.
spdlog::file_event_handlers private_files() {
  spdlog::file_event_handlers handlers;
  handlers.before_open = [](const spdlog::filename_t& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
      ::close(fd);
  };
  handlers.after_open = [](const spdlog::filename_t&, std::FILE* file) {
    (void)::fchmod(::fileno(file), 0600);
  };
  return handlers;
}

}  // namespace

std::expected<void, std::string> install_log_targets(const std::filesystem::path& log_dir,
                                                     PageLogForwarder to_pages,
                                                     std::size_t max_file_bytes) {
  if (auto made = base::create_private_directories(log_dir); !made) {
    return std::unexpected("cannot create log directory " + log_dir.string() + ": " +
                           base::errno_text(made.error()));
  }
  try {
    auto logger = spdlog::default_logger();
    auto& sinks = logger->sinks();
    sinks.clear();
    sinks.push_back(std::make_shared<spdlog::sinks::stdout_sink_mt>());
    if (to_pages)
      sinks.push_back(std::make_shared<PageSink>(std::move(to_pages)));
    // One previous file is kept beside the current one; neither passes the limit.
    sinks.push_back(std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (log_dir / kLogFileName).string(), max_file_bytes, 1, /*rotate_on_open=*/false,
        private_files()));
    logger->set_pattern("[%Y-%m-%d][%H:%M:%S][%l]%v");
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
  } catch (const std::exception& e) {
    return std::unexpected(std::string("cannot open the log file: ") + e.what());
  }
  return {};
}

}  // namespace quorla::ext::log
