#include "src/vault/input_records.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace quorla::vault {
namespace {

using Status = std::expected<void, std::string>;

// What a wrong value was, for the type errors: "integer `5`", "string \"x\"", "map".
template <typename Json>
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.template get<bool>());
    case Json::value_t::number_integer:
      return fmt::format("integer `{}`", value.template get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.template get<std::uint64_t>());
    case Json::value_t::number_float:
      return fmt::format("floating point `{}`", value.template get<double>());
    case Json::value_t::string:
      return fmt::format("string {}", value.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

template <typename Json>
std::string invalid_type(const Json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

template <typename Json>
Status read_text(std::string& out, const Json& value) {
  if (!value.is_string()) {
    return std::unexpected(invalid_type(value, "a string"));
  }
  out = value.template get<std::string>();
  return {};
}

template <typename Json>
Status read_optional_text(std::optional<std::string>& out, const Json& value) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  std::string text;
  if (auto read = read_text(text, value); !read) {
    return read;
  }
  out = std::move(text);
  return {};
}

// A status is its name, or the general form of a named variant: a one-entry map from the name to
// null. Null means absent.
template <typename StatusType, typename Json, typename FromName>
Status read_optional_status(std::optional<StatusType>& out, const Json& value, FromName from_name,
                            std::string_view enum_name) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  std::string name;
  if (value.is_string()) {
    name = value.template get<std::string>();
  } else if (value.is_object() && value.size() == 1 && value.begin().value().is_null()) {
    name = value.begin().key();
  } else {
    return std::unexpected(invalid_type(value, fmt::format("enum {}", enum_name)));
  }
  auto status = from_name(name);
  if (!status) {
    return std::unexpected(status.error());
  }
  out = *status;
  return {};
}

template <typename Json>
Status read_task_status(std::optional<TaskStatus>& out, const Json& value) {
  return read_optional_status(out, value, task_status_from_name, "TaskStatus");
}

template <typename Json>
Status read_project_status(std::optional<ProjectStatus>& out, const Json& value) {
  return read_optional_status(out, value, project_status_from_name, "ProjectStatus");
}

template <typename Record, typename Json>
struct Field {
  std::string_view key;
  bool required;
  Status (*read)(Record&, const Json&);
};

template <typename Record, typename Json, size_t N>
std::expected<Record, std::string> read_record(const Json& json,
                                               const std::array<Field<Record, Json>, N>& fields,
                                               std::string_view name) {
  Record record{};
  if (json.is_object()) {
    std::array<bool, N> seen{};
    for (auto entry = json.begin(); entry != json.end(); ++entry) {
      for (size_t i = 0; i < N; ++i) {
        if (fields[i].key != entry.key()) {
          continue;
        }
        if (auto read = fields[i].read(record, entry.value()); !read) {
          return std::unexpected(read.error());
        }
        seen[i] = true;
        break;
      }
    }
    for (size_t i = 0; i < N; ++i) {
      if (fields[i].required && !seen[i]) {
        return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
      }
    }
    return record;
  }
  if (json.is_array()) {
    if (json.size() != N) {
      return std::unexpected(fmt::format("invalid length {}, expected struct {} with {} elements",
                                         json.size(), name, N));
    }
    for (size_t i = 0; i < N; ++i) {
      if (auto read = fields[i].read(record, json[i]); !read) {
        return std::unexpected(read.error());
      }
    }
    return record;
  }
  return std::unexpected(invalid_type(json, fmt::format("struct {}", name)));
}

template <typename Json>
std::expected<CreateTaskOptions, std::string> read_create_task_options(const Json& json) {
  using R = CreateTaskOptions;
  static const std::array<Field<R, Json>, 7> fields = {{
      {"title", false, [](R& r, const Json& v) { return read_optional_text(r.title, v); }},
      {"status", false, [](R& r, const Json& v) { return read_task_status(r.status, v); }},
      {"projectId", false, [](R& r, const Json& v) { return read_optional_text(r.project_id, v); }},
      {"areaId", false, [](R& r, const Json& v) { return read_optional_text(r.area_id, v); }},
      {"scheduled", false, [](R& r, const Json& v) { return read_optional_text(r.scheduled, v); }},
      {"due", false, [](R& r, const Json& v) { return read_optional_text(r.due, v); }},
      {"deferUntil", false,
       [](R& r, const Json& v) { return read_optional_text(r.defer_until, v); }},
  }};
  return read_record(json, fields, "CreateTaskOptions");
}

template <typename Json>
std::expected<TaskUpdate, std::string> read_task_update(const Json& json) {
  using R = TaskUpdate;
  static const std::array<Field<R, Json>, 9> fields = {{
      {"id", true, [](R& r, const Json& v) { return read_text(r.id, v); }},
      {"title", false, [](R& r, const Json& v) { return read_optional_text(r.title, v); }},
      {"status", false, [](R& r, const Json& v) { return read_task_status(r.status, v); }},
      {"project", false, [](R& r, const Json& v) { return read_optional_text(r.project, v); }},
      {"area", false, [](R& r, const Json& v) { return read_optional_text(r.area, v); }},
      {"scheduled", false, [](R& r, const Json& v) { return read_optional_text(r.scheduled, v); }},
      {"due", false, [](R& r, const Json& v) { return read_optional_text(r.due, v); }},
      {"deferUntil", false,
       [](R& r, const Json& v) { return read_optional_text(r.defer_until, v); }},
      {"body", false, [](R& r, const Json& v) { return read_optional_text(r.body, v); }},
  }};
  return read_record(json, fields, "TaskUpdate");
}

template <typename Json>
std::expected<CreateProjectOptions, std::string> read_create_project_options(const Json& json) {
  using R = CreateProjectOptions;
  static const std::array<Field<R, Json>, 6> fields = {{
      {"title", true, [](R& r, const Json& v) { return read_text(r.title, v); }},
      {"status", false, [](R& r, const Json& v) { return read_project_status(r.status, v); }},
      {"areaId", false, [](R& r, const Json& v) { return read_optional_text(r.area_id, v); }},
      {"description", false,
       [](R& r, const Json& v) { return read_optional_text(r.description, v); }},
      {"startDate", false, [](R& r, const Json& v) { return read_optional_text(r.start_date, v); }},
      {"endDate", false, [](R& r, const Json& v) { return read_optional_text(r.end_date, v); }},
  }};
  return read_record(json, fields, "CreateProjectOptions");
}

template <typename Json>
std::expected<ProjectUpdate, std::string> read_project_update(const Json& json) {
  using R = ProjectUpdate;
  static const std::array<Field<R, Json>, 8> fields = {{
      {"id", true, [](R& r, const Json& v) { return read_text(r.id, v); }},
      {"title", false, [](R& r, const Json& v) { return read_optional_text(r.title, v); }},
      {"status", false, [](R& r, const Json& v) { return read_project_status(r.status, v); }},
      {"area", false, [](R& r, const Json& v) { return read_optional_text(r.area, v); }},
      {"description", false,
       [](R& r, const Json& v) { return read_optional_text(r.description, v); }},
      {"startDate", false, [](R& r, const Json& v) { return read_optional_text(r.start_date, v); }},
      {"endDate", false, [](R& r, const Json& v) { return read_optional_text(r.end_date, v); }},
      {"body", false, [](R& r, const Json& v) { return read_optional_text(r.body, v); }},
  }};
  return read_record(json, fields, "ProjectUpdate");
}

}  // namespace

std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::json& json) {
  return read_create_task_options(json);
}
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::json& json) {
  return read_task_update(json);
}
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::json& json) {
  return read_create_project_options(json);
}
std::expected<ProjectUpdate, std::string> project_update_from_json(const nlohmann::json& json) {
  return read_project_update(json);
}

std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::ordered_json& json) {
  return read_create_task_options(json);
}
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::ordered_json& json) {
  return read_task_update(json);
}
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::ordered_json& json) {
  return read_create_project_options(json);
}
std::expected<ProjectUpdate, std::string> project_update_from_json(
    const nlohmann::ordered_json& json) {
  return read_project_update(json);
}

}  // namespace quorla::vault
