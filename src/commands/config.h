// Reads the companion command-line tool's configuration, ~/.quorla.json, so that the vault's
// directories need not be chosen twice. Only reads; writes no log line; shares no state.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "src/commands/app_dirs.h"
#include "src/records/record.h"

namespace quorla::commands {

// The companion tool's directories and ignore patterns, exactly as its file holds them.
struct CliConfig {
  std::optional<std::string> tasks_dir;            // directory containing task files
  std::optional<std::string> areas_dir;            // directory containing area files
  std::optional<std::string> projects_dir;         // directory containing project files
  std::optional<std::vector<std::string>> ignore;  // file-name patterns to ignore when scanning
  bool operator==(const CliConfig&) const = default;
};

// Typed so that the front end can tell the variants apart.
struct CliConfigError {
  enum class Kind {
    HomeNotFound,  // no home directory was found
    FileNotFound,  // ~/.quorla.json does not exist: the companion tool was never set up
    ReadError,     // the file exists but reading it failed
    ParseError,    // the file is not valid JSON of the expected shape
  };
  Kind kind;
  std::string message;  // ReadError and ParseError
  bool operator==(const CliConfigError&) const = default;
};

// The four keys in record order, unset ones as null.
nlohmann::ordered_json cli_config_to_json(const CliConfig& config);
// {"message": ..., "type": ...} or {"type": ...}.
nlohmann::json cli_config_error_to_json(const CliConfigError& error);

// Largest companion configuration file that is read.
inline constexpr std::size_t kMaxCliConfigBytes = 1'048'576;

// Command: reads ~/.quorla.json.
std::expected<CliConfig, CliConfigError> read_cli_config(const UserEnvironment& env);

}  // namespace quorla::commands

namespace quorla::records {

template <>
struct RecordTraits<commands::CliConfig> {
  using T = commands::CliConfig;
  static constexpr std::string_view name = "CliConfig";
  static constexpr std::string_view doc =
      " Config read from CLI's ~/.quorla.json\n"
      " Note: CLI uses camelCase field names (tasksDir, areasDir, projectsDir)";
  static constexpr auto fields = std::tuple{
      field<&T::tasks_dir>("tasks_dir", "tasksDir"),
      field<&T::areas_dir>("areas_dir", "areasDir"),
      field<&T::projects_dir>("projects_dir", "projectsDir"),
      field<&T::ignore>("ignore", "ignore"),
  };
};

}  // namespace quorla::records
