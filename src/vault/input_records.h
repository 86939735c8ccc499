// The records with which the user interface creates and changes tasks and projects, and their
// readers from the command's JSON argument. A missing key and null both mean absent; an empty
// text is a given value. Nothing is trimmed or validated beyond the types.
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
