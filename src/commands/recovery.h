// Crash-recovery storage: small JSON documents saved and loaded whole under validated names in
// the recovery folder of the application data directory, and removed after seven days.
// The commands may run on several worker threads at once; saves of one name are serialised.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <string_view>

#include "src/commands/app_dirs.h"

namespace quorla::commands {

inline constexpr const char* kRecoveryLogTarget = "quorla_desktop_lib::commands::recovery";
inline constexpr std::uint32_t kMaxRecoveryBytes = 10'485'760;
inline constexpr std::int64_t kRecoveryRetentionSeconds = 604'800;
// Deepest nesting of arrays and objects a document may have: writing JSON recurses, and a
// deeper document would overflow a worker thread's stack.
inline constexpr std::size_t kMaxRecoveryDepth = 1000;

// Error types for recovery operations (typed for frontend matching).
struct RecoveryError {
  enum class Kind {
    FileNotFound,     // File does not exist (expected case, not a failure)
    ValidationError,  // Filename validation failed
    DataTooLarge,     // Data exceeds size limit
    IoError,          // File system read/write error
    ParseError,       // JSON serialization/deserialization error
  };
  Kind kind;
  std::string message;          // ValidationError, IoError, ParseError
  std::uint32_t max_bytes = 0;  // DataTooLarge

  static RecoveryError file_not_found() { return {Kind::FileNotFound, {}, 0}; }
  static RecoveryError validation(std::string m) { return {Kind::ValidationError, std::move(m)}; }
  static RecoveryError too_large() { return {Kind::DataTooLarge, {}, kMaxRecoveryBytes}; }
  static RecoveryError io(std::string m) { return {Kind::IoError, std::move(m)}; }
  static RecoveryError parse(std::string m) { return {Kind::ParseError, std::move(m)}; }
  bool operator==(const RecoveryError&) const = default;
};

// {"type": tag} plus the variant's fields, keys in ascending order.
nlohmann::json recovery_error_to_json(const RecoveryError& error);

// The name pattern, compiled once and shared.
const std::regex& filename_regex();

// Fails with the text of the first check that refuses the name: empty, over 100 characters,
// not letters/digits/"_"/"-" with at most one dot and an alphanumeric extension.
std::expected<void, std::string> validate_filename(std::string_view name);

// The recovery folder, created with missing parents.
std::expected<std::filesystem::path, std::string> get_recovery_dir(const UserEnvironment& env);

// Whether the path (links followed) was modified more than the retention before now.
bool is_older_than_retention(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point now);

// Command: stores data, pretty-printed with sorted keys, as <filename>.json.
std::expected<void, RecoveryError> save_emergency_data(const UserEnvironment& env,
                                                       std::string_view filename,
                                                       const nlohmann::json& data);

// Command: the document saved under filename.
std::expected<nlohmann::json, RecoveryError> load_emergency_data(const UserEnvironment& env,
                                                                 std::string_view filename);

// Command: removes the .json files older than the retention and answers how many it removed.
std::expected<std::uint32_t, RecoveryError> cleanup_old_recovery_files(
    const UserEnvironment& env,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace quorla::commands
