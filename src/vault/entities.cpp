#include "src/vault/entities.h"

#include <array>

namespace quorla::vault {
namespace {

constexpr std::array<std::string_view, 7> kTaskStatusNames = {
    "inbox", "icebox", "ready", "in-progress", "blocked", "dropped", "done"};
constexpr std::array<std::string_view, 6> kProjectStatusNames = {"planning",    "ready",  "blocked",
                                                                 "in-progress", "paused", "done"};
constexpr std::array<std::string_view, 2> kAreaStatusNames = {"active", "archived"};

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = "unknown variant `";
  text += name;
  text += "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += '`';
    text += names[i];
    text += '`';
  }
  return text;
}

template <typename Status>
std::expected<Status, std::string> status_from_name(std::string_view name,
                                                    std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name)
      return static_cast<Status>(i);
  }
  return std::unexpected(unknown_variant(name, names));
}

template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  if (!value)
    return nullptr;
  nlohmann::ordered_json json = *value;
  return json;
}

}  // namespace

std::span<const std::string_view> task_status_names() {
  return kTaskStatusNames;
}
std::span<const std::string_view> project_status_names() {
  return kProjectStatusNames;
}
std::span<const std::string_view> area_status_names() {
  return kAreaStatusNames;
}

std::string_view task_status_name(TaskStatus status) {
  return kTaskStatusNames.at(static_cast<std::size_t>(status));
}
std::string_view project_status_name(ProjectStatus status) {
  return kProjectStatusNames.at(static_cast<std::size_t>(status));
}
std::string_view area_status_name(AreaStatus status) {
  return kAreaStatusNames.at(static_cast<std::size_t>(status));
}

std::expected<TaskStatus, std::string> task_status_from_name(std::string_view name) {
  return status_from_name<TaskStatus>(name, kTaskStatusNames);
}
std::expected<ProjectStatus, std::string> project_status_from_name(std::string_view name) {
  return status_from_name<ProjectStatus>(name, kProjectStatusNames);
}
std::expected<AreaStatus, std::string> area_status_from_name(std::string_view name) {
  return status_from_name<AreaStatus>(name, kAreaStatusNames);
}

void to_json(nlohmann::ordered_json& json, TaskStatus status) {
  json = std::string(task_status_name(status));
}
void to_json(nlohmann::ordered_json& json, ProjectStatus status) {
  json = std::string(project_status_name(status));
}
void to_json(nlohmann::ordered_json& json, AreaStatus status) {
  json = std::string(area_status_name(status));
}

nlohmann::ordered_json task_to_json(const Task& task) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = task.id;
  json["path"] = task.path;
  json["title"] = task.title;
  json["status"] = task.status;
  json["createdAt"] = optional_json(task.created_at);
  json["updatedAt"] = optional_json(task.updated_at);
  json["completedAt"] = optional_json(task.completed_at);
  json["due"] = optional_json(task.due);
  json["scheduled"] = optional_json(task.scheduled);
  json["deferUntil"] = optional_json(task.defer_until);
  json["area"] = optional_json(task.area);
  json["project"] = optional_json(task.project);
  json["body"] = task.body;
  return json;
}

nlohmann::ordered_json project_to_json(const Project& project) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = project.id;
  json["path"] = project.path;
  json["title"] = project.title;
  json["status"] = optional_json(project.status);
  json["area"] = optional_json(project.area);
  json["startDate"] = optional_json(project.start_date);
  json["endDate"] = optional_json(project.end_date);
  json["description"] = optional_json(project.description);
  json["blockedBy"] = optional_json(project.blocked_by);
  json["body"] = project.body;
  return json;
}

nlohmann::ordered_json area_to_json(const Area& area) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = area.id;
  json["path"] = area.path;
  json["title"] = area.title;
  json["status"] = optional_json(area.status);
  json["areaType"] = optional_json(area.area_type);
  json["description"] = optional_json(area.description);
  json["body"] = area.body;
  return json;
}

void to_json(nlohmann::ordered_json& json, const Task& task) {
  json = task_to_json(task);
}
void to_json(nlohmann::ordered_json& json, const Project& project) {
  json = project_to_json(project);
}
void to_json(nlohmann::ordered_json& json, const Area& area) {
  json = area_to_json(area);
}

}  // namespace quorla::vault
