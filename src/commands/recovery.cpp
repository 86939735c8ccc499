/*
 * Writes JSON documents to disk, reads them back and deletes them once they are old. Saving and
 * loading both pass the name through validate_filename before recovery_file turns it into a path,
 * and both apply one depth limit, saving before it serializes and loading after it parses. All
 * three commands get the folder from get_recovery_dir, and a failure that ends one is returned as
 * a RecoveryError, which recovery_error_to_json renders. Expiry rests on each file's modification
 * time alone.
 */
#include "src/commands/recovery.h"

#include "base/errno_text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "base/log.h"
#include "src/commands/file_io.h"
#include "src/commands/text.h"
#include "src/records/json_text.h"

namespace quorla::commands {
namespace {

constexpr const char* kTarget = kRecoveryLogTarget;

const char* tag(RecoveryError::Kind kind) {
  switch (kind) {
    case RecoveryError::Kind::FileNotFound:
      return "FileNotFound";
    case RecoveryError::Kind::ValidationError:
      return "ValidationError";
    case RecoveryError::Kind::DataTooLarge:
      return "DataTooLarge";
    case RecoveryError::Kind::IoError:
      return "IoError";
    case RecoveryError::Kind::ParseError:
      return "ParseError";
  }
  return "IoError";
}

// Whether arrays and objects nest deeper than the limit; walks without recursing.
bool nests_too_deep(const nlohmann::json& value) {
  // The root counts as depth 1. The pending nodes are kept on the heap, so measuring a very deep
  // document doesn't use up the thread's own stack.
  std::vector<std::pair<const nlohmann::json*, std::size_t>> stack = {{&value, 1}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    // Scalars are passed over before the depth test: a number inside 1000 nested arrays sits at
    // depth 1001 and is accepted, while an empty array there is refused.
    if (!node->is_structured()) {
      continue;
    }
    if (depth > kMaxRecoveryDepth) {
      return true;
    }
    for (const auto& child : *node) {
      stack.emplace_back(&child, depth + 1);
    }
  }
  return false;
}

const std::string kTooDeep =
    "nesting deeper than " + std::to_string(kMaxRecoveryDepth) + " levels of arrays and objects";

// Appends the suffix even when the name has an extension, so "draft.v2" becomes "draft.v2.json".
// The name must have passed validate_filename: joining an absolute path would replace dir
// altogether.
std::filesystem::path recovery_file(const std::filesystem::path& dir, std::string_view name) {
  return dir / (std::string(name) + ".json");
}

}  // namespace

nlohmann::json recovery_error_to_json(const RecoveryError& error) {
  // The doubled braces make an object with one key; single braces would give an array of two
  // strings.
  nlohmann::json json = {{"type", tag(error.kind)}};
  switch (error.kind) {
    case RecoveryError::Kind::FileNotFound:
      break;
    case RecoveryError::Kind::DataTooLarge:
      json["max_bytes"] = error.max_bytes;
      break;
    default:
      json["message"] = error.message;
  }
  return json;
}

const std::regex& filename_regex() {
  static const std::regex pattern("^[a-zA-Z0-9_-]+(\\.[a-zA-Z0-9]+)?$");
  return pattern;
}

std::expected<void, std::string> validate_filename(std::string_view name) {
  if (name.empty()) {
    return std::unexpected("Filename cannot be empty");
  }
  // Counts characters, not bytes: "é" sixty times over is 120 bytes but 60 characters, so it
  // passes here and is refused by the pattern instead.
  if (count_scalar_values(name) > 100) {
    return std::unexpected("Filename too long (max 100 characters)");
  }
  // The whole name has to match: "draft.v2" passes, while "a.b.c", ".draft" and "a/b" fail, so an
  // accepted name is a single path component.
  if (!std::regex_match(name.begin(), name.end(), filename_regex())) {
    return std::unexpected(
        "Invalid filename: only alphanumeric characters, dashes, underscores, and dots allowed");
  }
  return {};
}

std::expected<std::filesystem::path, std::string> get_recovery_dir(const UserEnvironment& env) {
  auto data_dir = resolve_app_data_dir(env);
  if (!data_dir) {
    return std::unexpected("Failed to get app data directory: " + data_dir.error());
  }
  auto dir = *data_dir / "recovery";
  // Runs on every call, so a first load or cleanup finds an empty folder instead of failing for
  // want of one.
  if (auto created = create_private_directories(dir); !created) {
    return std::unexpected("Failed to create recovery directory: " + created.error());
  }
  return dir;
}

bool is_older_than_retention(const std::filesystem::path& path,
                             std::chrono::system_clock::time_point now) {
  struct stat info {};
  // Answers false when the time can't be read, so that cleanup keeps a file whose age is unknown.
  if (stat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) {
    return false;
  }
  std::int64_t now_seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  if (now_seconds < 0) {
    return false;
  }
  // With now at 1000000 the threshold is 395200: a file modified at 395199 is old, one at 395200
  // is not. With now at 600000 the difference is negative and becomes 0, so no file is old.
  std::int64_t threshold = std::max<std::int64_t>(now_seconds - kRecoveryRetentionSeconds, 0);
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) < threshold;
}

std::expected<void, RecoveryError> save_emergency_data(const UserEnvironment& env,
                                                       std::string_view filename,
                                                       const nlohmann::json& data) {
  log::info(kTarget, "Saving emergency data to file: {}", filename);
  if (auto valid = validate_filename(filename); !valid) {
    return std::unexpected(RecoveryError::validation(valid.error()));
  }
  std::string text;
  if (nests_too_deep(data)) {
    log::error(kTarget, "Failed to serialize emergency data: {}", kTooDeep);
    return std::unexpected(RecoveryError::parse(kTooDeep));
  }
  try {
    // dump throws when a string isn't valid UTF-8; the caller sees that as a ParseError too.
    text = data.dump(2);
  } catch (const nlohmann::json::exception& ex) {
    std::string description = records::json_error_description(ex.what());
    log::error(kTarget, "Failed to serialize emergency data: {}", description);
    return std::unexpected(RecoveryError::parse(description));
  }
  // Measures the indented text, and exactly 10485760 bytes still pass. Refusing here, before a
  // file is touched, leaves an earlier save under this name as it was.
  if (text.size() > kMaxRecoveryBytes) {
    return std::unexpected(RecoveryError::too_large());
  }
  auto dir = get_recovery_dir(env);
  if (!dir) {
    return std::unexpected(RecoveryError::io(dir.error()));
  }
  auto target = recovery_file(*dir, filename);
  // Only the last extension changes, "draft.v2.json" giving "draft.v2.tmp", so different names get
  // different temporary files, and cleanup, which looks for .json, passes them over.
  auto temp = std::filesystem::path(target).replace_extension("tmp");
  auto replaced = replace_file(target, temp, text);
  if (!replaced) {
    const ReplaceFailure& failure = replaced.error();
    if (failure.stage == ReplaceFailure::Stage::write) {
      log::error(kTarget, "Failed to write emergency data file: {}", failure.description);
      return std::unexpected(RecoveryError::io(failure.description));
    }
    log::error(kTarget, "Failed to finalize emergency data file: {}", failure.description);
    if (failure.cleanup_failure) {
      log::warn(kTarget, "Failed to remove temp file after rename failure: {}",
                *failure.cleanup_failure);
    }
    return std::unexpected(RecoveryError::io(failure.description));
  }
  log::info(kTarget, "Successfully saved emergency data to {}", quoted_path(target));
  return {};
}

std::expected<nlohmann::json, RecoveryError> load_emergency_data(const UserEnvironment& env,
                                                                 std::string_view filename) {
  log::info(kTarget, "Loading emergency data from file: {}", filename);
  if (auto valid = validate_filename(filename); !valid) {
    return std::unexpected(RecoveryError::validation(valid.error()));
  }
  auto dir = get_recovery_dir(env);
  if (!dir) {
    return std::unexpected(RecoveryError::io(dir.error()));
  }
  auto target = recovery_file(*dir, filename);
  struct stat info {};
  // Tested before reading so that a missing file is answered as FileNotFound, an expected outcome,
  // and not as IoError.
  if (stat(target.c_str(), &info) != 0) {
    log::info(kTarget, "Recovery file not found: {}", quoted_path(target));
    return std::unexpected(RecoveryError::file_not_found());
  }
  auto text = read_text_file(target, kMaxRecoveryBytes);
  if (!text) {
    log::error(kTarget, "Failed to read recovery file: {}", text.error());
    return std::unexpected(RecoveryError::io(text.error()));
  }
  try {
    auto value = nlohmann::json::parse(*text);
    // The file may have been changed since it was saved, so the limit is applied again before the
    // value is handed out.
    if (nests_too_deep(value)) {
      log::error(kTarget, "Failed to parse recovery JSON: {}", kTooDeep);
      return std::unexpected(RecoveryError::parse(kTooDeep));
    }
    log::info(kTarget, "Successfully loaded emergency data");
    return value;
  } catch (const nlohmann::json::exception& ex) {
    std::string description = records::json_error_description(ex.what());
    log::error(kTarget, "Failed to parse recovery JSON: {}", description);
    return std::unexpected(RecoveryError::parse(description));
  }
}

std::expected<std::uint32_t, RecoveryError> cleanup_old_recovery_files(
    const UserEnvironment& env, std::chrono::system_clock::time_point now) {
  log::info(kTarget, "Cleaning up old recovery files");
  auto dir = get_recovery_dir(env);
  if (!dir) {
    return std::unexpected(RecoveryError::io(dir.error()));
  }
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir->c_str()), closedir);
  if (!listing) {
    // Taken before logging, since later calls may overwrite errno.
    std::string description = base::errno_text(errno);
    log::error(kTarget, "Failed to read recovery directory: {}", description);
    return std::unexpected(RecoveryError::io(description));
  }
  std::uint32_t removed = 0;
  while (const dirent* entry = readdir(listing.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") {
      continue;
    }
    auto path = *dir / name;
    if (path.extension() != ".json" || !is_older_than_retention(path, now)) {
      continue;
    }
    // unlink removes a link itself and refuses a directory named like a recovery file.
    if (unlink(path.c_str()) != 0) {
      // A file that can't be removed doesn't stop the others and isn't counted.
      log::warn(kTarget, "Failed to remove old recovery file: {}", base::errno_text(errno));
      continue;
    }
    ++removed;
    log::info(kTarget, "Removed old recovery file: {}", quoted_path(path));
  }
  log::info(kTarget, "Cleanup complete. Removed {} old recovery files", removed);
  return removed;
}

}  // namespace quorla::commands
