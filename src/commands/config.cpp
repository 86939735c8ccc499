#include "src/commands/config.h"

#include <sys/stat.h>

#include <array>

#include "src/commands/file_io.h"
#include "src/commands/record_reader.h"

namespace quorla::commands {
namespace {

constexpr std::array<FieldSpec, 4> kFields = {{
    {"tasksDir", FieldKind::optional_text},
    {"areasDir", FieldKind::optional_text},
    {"projectsDir", FieldKind::optional_text},
    {"ignore", FieldKind::optional_texts},
}};

}  // namespace

nlohmann::ordered_json cli_config_to_json(const CliConfig& c) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["tasksDir"] = json_or_null(c.tasks_dir);
  json["areasDir"] = json_or_null(c.areas_dir);
  json["projectsDir"] = json_or_null(c.projects_dir);
  json["ignore"] = json_or_null(c.ignore);
  return json;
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
  if (stat(path.c_str(), &info) != 0) {
    return std::unexpected(CliConfigError{Kind::FileNotFound, {}});
  }
  auto text = read_text_file(path, kMaxCliConfigBytes);
  if (!text) {
    return std::unexpected(CliConfigError{Kind::ReadError, text.error()});
  }
  auto values = read_record(*text, "struct CliConfig", kFields);
  if (!values) {
    return std::unexpected(CliConfigError{Kind::ParseError, values.error()});
  }
  auto& v = *values;
  return CliConfig{take_field<std::string>(v[0]), take_field<std::string>(v[1]),
                   take_field<std::string>(v[2]), take_field<std::vector<std::string>>(v[3])};
}

}  // namespace quorla::commands
