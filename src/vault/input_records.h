// The records with which the user interface creates and changes tasks and projects, and their
// readers from the command's JSON argument. A missing key and null both mean absent; an empty
// text is a given value. Nothing is trimmed or validated beyond the types. The tables at the end
// are each record's one description.
#pragma once

#include "src/vault/entities.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

namespace quorla::vault {

// "Options for creating a new task"
struct CreateTaskOptions {
  std::optional<std::string> title;
  std::optional<TaskStatus> status;
  std::optional<std::string> project_id;  // the project's title, not its id
  std::optional<std::string> area_id;     // the area's title, not its id
  std::optional<std::string> scheduled;
  std::optional<std::string> due;
  std::optional<std::string> defer_until;
  bool operator==(const CreateTaskOptions&) const = default;
};

// "Fields that can be updated on a task"
struct TaskUpdate {
  std::string id;
  std::optional<std::string> title;
  std::optional<TaskStatus> status;
  std::optional<std::string> project;
  std::optional<std::string> area;
  std::optional<std::string> scheduled;
  std::optional<std::string> due;
  std::optional<std::string> defer_until;
  std::optional<std::string> body;
  // The text `body` was edited from (body_base.h): given, the body is written only while the file
  // still holds that text.
  std::optional<std::string> body_base;
  bool operator==(const TaskUpdate&) const = default;
};

// "Options for creating a new project"
struct CreateProjectOptions {
  std::string title;
  std::optional<ProjectStatus> status;
  std::optional<std::string> area_id;  // the area's title, not its id
  std::optional<std::string> description;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  bool operator==(const CreateProjectOptions&) const = default;
};

// "Fields that can be updated on a project"
struct ProjectUpdate {
  std::string id;
  std::optional<std::string> title;
  std::optional<ProjectStatus> status;
  std::optional<std::string> area;
  std::optional<std::string> description;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> body;
  bool operator==(const ProjectUpdate&) const = default;
};

// The readers: a JSON object by its camelCase keys (unknown keys skipped), or an array holding
// every field by position. The error is the text the dispatcher puts after "invalid args": a type,
// length, missing-field or unknown-variant error ("missing field `id`").
std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::json& json);
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::json& json);
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::json& json);
std::expected<ProjectUpdate, std::string> project_update_from_json(const nlohmann::json& json);

std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::ordered_json& json);
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::ordered_json& json);
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::ordered_json& json);
std::expected<ProjectUpdate, std::string> project_update_from_json(
    const nlohmann::ordered_json& json);

}  // namespace quorla::vault

// The tables. An update's fields name the front-matter key each one changes.
namespace quorla::records {

template <>
struct RecordTraits<vault::CreateTaskOptions> {
  using T = vault::CreateTaskOptions;
  static constexpr std::string_view name = "CreateTaskOptions";
  static constexpr std::string_view doc = " Options for creating a new task";
  static constexpr bool input = true;
  static constexpr auto fields = std::tuple{
      field<&T::title>("title", "title"),
      field<&T::status>("status", "status"),
      field<&T::project_id>("project_id", "projectId"),
      field<&T::area_id>("area_id", "areaId"),
      field<&T::scheduled>("scheduled", "scheduled"),
      field<&T::due>("due", "due"),
      field<&T::defer_until>("defer_until", "deferUntil"),
  };
};

template <>
struct RecordTraits<vault::TaskUpdate> {
  using T = vault::TaskUpdate;
  static constexpr std::string_view name = "TaskUpdate";
  static constexpr std::string_view doc = " Fields that can be updated on a task";
  static constexpr bool input = true;
  static constexpr auto fields = std::tuple{
      field<&T::id>("id", "id", Need::required,
                    " Task ID (required to identify which task to update)"),
      entity_field<&T::title>("title", "title", "title", Need::optional,
                              " New title (if provided)"),
      entity_field<&T::status>("status", "status", "status", Need::optional,
                               " New status (if provided)"),
      entity_field<&T::project>("project", "project", "project", Need::optional,
                                " New project reference (if provided, empty string to clear)"),
      entity_field<&T::area>("area", "area", "area", Need::optional,
                             " New area reference (if provided, empty string to clear)"),
      entity_field<&T::scheduled>("scheduled", "scheduled", "scheduled", Need::optional,
                                  " New scheduled date (if provided, empty string to clear)"),
      entity_field<&T::due>("due", "due", "due", Need::optional,
                            " New due date (if provided, empty string to clear)"),
      entity_field<&T::defer_until>("defer_until", "deferUntil", "defer-until", Need::optional,
                                    " New defer-until date (if provided, empty string to clear)"),
      field<&T::body>("body", "body", Need::optional, " New body content (if provided)"),
      field<&T::body_base>("body_base", "bodyBase", Need::optional,
                           " Token of the text the new body was edited from (if provided, the body"
                           " is written only while the file still holds that text)"),
  };
};

template <>
struct RecordTraits<vault::CreateProjectOptions> {
  using T = vault::CreateProjectOptions;
  static constexpr std::string_view name = "CreateProjectOptions";
  static constexpr std::string_view doc = " Options for creating a new project";
  static constexpr bool input = true;
  static constexpr auto fields = std::tuple{
      field<&T::title>("title", "title", Need::required),
      field<&T::status>("status", "status"),
      field<&T::area_id>("area_id", "areaId"),
      field<&T::description>("description", "description"),
      field<&T::start_date>("start_date", "startDate"),
      field<&T::end_date>("end_date", "endDate"),
  };
};

template <>
struct RecordTraits<vault::ProjectUpdate> {
  using T = vault::ProjectUpdate;
  static constexpr std::string_view name = "ProjectUpdate";
  static constexpr std::string_view doc = " Fields that can be updated on a project";
  static constexpr bool input = true;
  static constexpr auto fields = std::tuple{
      field<&T::id>("id", "id", Need::required),
      entity_field<&T::title>("title", "title", "title"),
      entity_field<&T::status>("status", "status", "status"),
      entity_field<&T::area>("area", "area", "area"),
      entity_field<&T::description>("description", "description", "description"),
      entity_field<&T::start_date>("start_date", "startDate", "start-date"),
      entity_field<&T::end_date>("end_date", "endDate", "end-date"),
      field<&T::body>("body", "body"),
  };
};

}  // namespace quorla::records
