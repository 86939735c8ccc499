/*
 * Loads the companion tool's settings from the home directory and turns each way this can fail
 * into a typed error. read_cli_config stops at the first step that fails; the two converters give
 * the config or the error as JSON.
 */
#include "src/commands/config.h"

#include <sys/stat.h>

#include "src/commands/file_io.h"
#include "src/records/json.h"
#include "src/records/json_text.h"

namespace quorla::commands {
nlohmann::ordered_json cli_config_to_json(const CliConfig& config) {
  return records::to_json(config);
}

nlohmann::json cli_config_error_to_json(const CliConfigError& error) {
  switch (error.kind) {
    case CliConfigError::Kind::HomeNotFound:
      return {{"type", "HomeNotFound"}};
    case CliConfigError::Kind::FileNotFound:
      return {{"type", "FileNotFound"}};
    case CliConfigError::Kind::ReadError:
      return {{"message", error.message}, {"type", "ReadError"}};
    case CliConfigError::Kind::ParseError:
      return {{"message", error.message}, {"type", "ParseError"}};
  }
  // Reached only if kind holds a value outside the enumeration; the result is then JSON null.
  return nullptr;
}

std::expected<CliConfig, CliConfigError> read_cli_config(const UserEnvironment& env) {
  using Kind = CliConfigError::Kind;
  auto home = home_dir(env);
  if (!home) {
    return std::unexpected(CliConfigError{Kind::HomeNotFound, {}});
  }
  auto path = *home / ".quorla.json";
  struct stat info {};
  // Checked ahead of the read because read_text_file fails with plain text, from which the kinds
  // could not be told apart. A file removed after this check comes back as ReadError.
  if (stat(path.c_str(), &info) != 0) {
    return std::unexpected(CliConfigError{Kind::FileNotFound, {}});
  }
  auto text = read_text_file(path, kMaxCliConfigBytes);
  if (!text) {
    return std::unexpected(CliConfigError{Kind::ReadError, text.error()});
  }
  auto config = records::read_json_text<CliConfig>(*text);
  if (!config) {
    return std::unexpected(CliConfigError{Kind::ParseError, config.error()});
  }
  return *config;
}

}  // namespace quorla::commands
