/*
 * Reads, checks and writes the user's preferences as JSON text in one file, and builds a greeting.
 * Loads and saves first obtain the path from get_preferences_path, which also creates the
 * directory, and then go through the same JSON reader, so both agree on what counts as a valid
 * file. A save runs in a fixed order: check the theme, serialise, keep an unreadable file aside,
 * then replace. A failure at one of these steps returns before the next, so the existing file is
 * replaced only after everything else has worked.
 */
#include "src/commands/preferences.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/errno_text.h"
#include "base/log.h"
#include "src/commands/file_io.h"
#include "src/commands/text.h"
#include "src/records/json.h"
#include "src/records/json_text.h"

namespace quorla::commands {
namespace {

constexpr const char* kTarget = kPreferencesLogTarget;

// Follows symbolic links, and any stat failure counts as no file, whether the name is missing or a
// directory on the way cannot be searched.
bool has_metadata(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

// Whether `path` is a regular file that does not read as preferences: the file a save would
// otherwise replace with defaults.
bool is_unreadable_file(const std::filesystem::path& path) {
  struct stat info {};
  // A missing file or a directory holds no preferences text to rescue, so the save goes straight
  // on to its replace step.
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return false;
  }
  // A file that cannot even be read counts as unreadable too, so it is kept rather than
  // overwritten. The parser is the one load_preferences uses, so whatever a load rejects, a save
  // preserves.
  auto text = read_text_file(path);
  return !text || !preferences_from_json(*text);
}

// A second name for the file, the first of "<name>.unreadable", "<name>.unreadable.1", ... that
// is free: a hard link (no byte is copied or changed), or a copy where no link can be made (a
// file system without them, a file another user owns).
std::expected<std::filesystem::path, std::string> keep_aside(const std::filesystem::path& path) {
  constexpr int kMaxNames = 100;
  const std::string stem = path.string() + kUnreadableSuffix;
  // For preferences.json, n = 0 tries preferences.json.unreadable, n = 1 adds ".1", and the last
  // try, n = 99, adds ".99".
  for (int n = 0; n < kMaxNames; ++n) {
    std::filesystem::path aside = n == 0 ? stem : fmt::format("{}.{}", stem, n);
    // link fails when the new name exists, so testing and claiming the name are one step and an
    // earlier kept file is not overwritten. Both names then share the same contents, so the old
    // bytes survive only because the save swaps in a new file instead of writing into this one.
    if (link(path.c_str(), aside.c_str()) == 0) {
      return aside;
    }
    if (errno == EEXIST) {
      continue;
    }
    // Any error other than a taken name leads to a copy under this same name. If the copy fails as
    // well, the search ends with that error instead of trying further names.
    auto bytes = read_file_bytes(path);
    if (!bytes) {
      return std::unexpected(bytes.error());
    }
    // concat appends to the full name, giving preferences.json.unreadable.tmp; replace_extension
    // would drop ".unreadable" or the number.
    auto temp = std::filesystem::path(aside).concat(".tmp");
    if (auto copied = replace_file(aside, temp, *bytes); !copied) {
      return std::unexpected(copied.error().description);
    }
    return aside;
  }
  return std::unexpected(fmt::format("{} names are taken", kMaxNames));
}

}  // namespace

AppPreferences default_preferences() {
  return AppPreferences{};
}

std::expected<AppPreferences, std::string> preferences_from_json(std::string_view json_text) {
  return records::read_json_text<AppPreferences>(json_text);
}

std::expected<AppPreferences, std::string> preferences_from_value(const nlohmann::json& value) {
  return records::read_json_value<AppPreferences>(value);
}

// The ordered JSON type keeps keys as inserted, where the plain type would sort them by name.
nlohmann::ordered_json preferences_to_json(const AppPreferences& preferences) {
  return records::to_json(preferences);
}

std::string preferences_debug_text(const AppPreferences& preferences) {
  return records::debug_text(preferences);
}

// Has a side effect even for loads: the directory is created if needed, so a caller may write to
// the returned path without further set-up.
std::expected<std::filesystem::path, std::string> get_preferences_path(const UserEnvironment& env) {
  auto dir = resolve_app_data_dir(env);
  if (!dir) {
    return std::unexpected("Failed to get app data directory: " + dir.error());
  }
  if (auto created = create_private_directories(*dir); !created) {
    return std::unexpected("Failed to create app data directory: " + created.error());
  }
  return *dir / "preferences.json";
}

// Only a missing file yields defaults, and nothing is written then. A file that exists but cannot
// be read or parsed is an error, so the caller can tell damaged settings from a first run.
std::expected<AppPreferences, std::string> load_preferences(const UserEnvironment& env) {
  log::debug(kTarget, "Loading preferences from disk");
  auto path = get_preferences_path(env);
  if (!path) {
    return std::unexpected(path.error());
  }
  if (!has_metadata(*path)) {
    log::info(kTarget, "Preferences file not found, using defaults");
    return default_preferences();
  }
  auto text = read_text_file(*path);
  if (!text) {
    std::string message = "Failed to read preferences file: " + text.error();
    log::error(kTarget, "{}", message);
    return std::unexpected(message);
  }
  auto preferences = preferences_from_json(*text);
  if (!preferences) {
    log::error(kTarget, "Failed to parse preferences JSON: {}", preferences.error());
    return std::unexpected("Failed to parse preferences: " + preferences.error());
  }
  log::info(kTarget, "Successfully loaded preferences");
  return preferences;
}

std::expected<std::optional<std::filesystem::path>, std::string> save_preferences(
    const UserEnvironment& env, const AppPreferences& preferences) {
  // Checked before any disk access, with an exact, case-sensitive match: "Dark" is refused and
  // leaves the file and directory untouched.
  const std::string& theme = preferences.theme;
  if (theme != "light" && theme != "dark" && theme != "system") {
    return std::unexpected("Invalid theme: must be 'light', 'dark', or 'system'");
  }
  log::debug(kTarget, "Saving preferences to disk: {}", preferences_debug_text(preferences));
  auto path = get_preferences_path(env);
  if (!path) {
    return std::unexpected(path.error());
  }
  std::string text;
  // dump throws when a string is not valid UTF-8. Serialising before the file is touched turns
  // that into an error with the old preferences still in place.
  try {
    text = preferences_to_json(preferences).dump(2);
  } catch (const nlohmann::json::exception& ex) {
    std::string message =
        "Failed to serialize preferences: " + records::json_error_description(ex.what());
    log::error(kTarget, "{}", message);
    return std::unexpected(message);
  }
  std::optional<std::filesystem::path> kept;
  // Must come before replace_file, which takes the name away from the old contents. If keeping the
  // file fails, the save stops here.
  if (is_unreadable_file(*path)) {
    auto aside = keep_aside(*path);
    if (!aside) {
      std::string message = "Failed to keep the unreadable preferences file: " + aside.error();
      log::error(kTarget, "{}", message);
      return std::unexpected(message);
    }
    log::warn(kTarget, "Kept the unreadable preferences file as {}", quoted_path(*aside));
    kept = std::move(*aside);
  }
  // Yields preferences.tmp in the same directory, so the final rename stays within one file
  // system.
  auto temp = std::filesystem::path(*path).replace_extension("tmp");
  auto replaced = replace_file(*path, temp, text);
  if (!replaced) {
    const ReplaceFailure& failure = replaced.error();
    // The write stage is told apart from the later rename only to word the error; cleanup_failure
    // is logged but not returned to the caller.
    if (failure.stage == ReplaceFailure::Stage::write) {
      std::string message = "Failed to write preferences file: " + failure.description;
      log::error(kTarget, "{}", message);
      return std::unexpected(message);
    }
    std::string message = "Failed to finalize preferences file: " + failure.description;
    log::error(kTarget, "{}", message);
    if (failure.cleanup_failure) {
      log::warn(kTarget, "Failed to remove temp file after rename failure: {}",
                *failure.cleanup_failure);
    }
    return std::unexpected(message);
  }
  log::info(kTarget, "Successfully saved preferences to {}", quoted_path(*path));
  return kept;
}

// Unlike load_preferences, this folds a missing file and every failure into nullopt and does not
// substitute defaults. Read and parse failures are logged as warnings; a path failure returns
// without a log line here.
std::optional<AppPreferences> load_preferences_from_disk(const UserEnvironment& env) {
  auto path = get_preferences_path(env);
  if (!path || !has_metadata(*path)) {
    return std::nullopt;
  }
  auto text = read_text_file(*path);
  if (!text) {
    log::warn(kTarget, "Failed to read preferences from {}: {}", path_to_text(*path), text.error());
    return std::nullopt;
  }
  auto preferences = preferences_from_json(*text);
  if (!preferences) {
    log::warn(kTarget, "Failed to parse preferences: {}", preferences.error());
    return std::nullopt;
  }
  return *preferences;
}

std::expected<std::string, std::string> greet(std::string_view name) {
  // Exactly 100 is accepted and 101 is refused. The refusal logs the message but not the name.
  if (count_scalar_values(name) > 100) {
    std::string message = "Name too long (max 100 characters)";
    log::warn(kTarget, "Invalid greet input: {}", message);
    return std::unexpected(message);
  }
  log::info(kTarget, "Greeting user: {}", name);
  return fmt::format("Hello, {}! You've been greeted from the native side!", name);
}

}  // namespace quorla::commands
