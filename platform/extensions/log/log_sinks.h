// The logging extension's three targets for the process's logger: standard output, the web
// views (each record handed to a forwarder that shows it in the pages' consoles) and a file in
// the log directory that never grows past its size limit. Level: info and above.
#pragma once

#include <spdlog/spdlog.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace quorla::ext::log {

inline constexpr std::size_t kMaxLogFileBytes = 5'000'000;
inline constexpr const char* kLogFileName = "quorla-desktop.log";

// level: "error", "warn", "info" or "debug"; text: the formatted line.
using PageLogForwarder = std::function<void(const std::string& level, const std::string& text)>;

// Replaces the default logger's targets with the three above, in that order.
std::expected<void, std::string> install_log_targets(const std::filesystem::path& log_dir,
                                                     PageLogForwarder to_pages,
                                                     std::size_t max_file_bytes = kMaxLogFileBytes);

}  // namespace quorla::ext::log
