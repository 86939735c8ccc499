// The vault's entity records (tasks, projects, areas), their statuses and their JSON forms.
// Records are plain values built only by the entity file reader; the JSON objects always carry
// every key, in declaration order, with null for what is absent.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::vault {

enum class TaskStatus : std::uint8_t { Inbox, Icebox, Ready, InProgress, Blocked, Dropped, Done };
enum class ProjectStatus : std::uint8_t { Planning, Ready, Blocked, InProgress, Paused, Done };
enum class AreaStatus : std::uint8_t { Active, Archived };

// The names in declaration order, as written in files and on the wire ("in-progress").
std::span<const std::string_view> task_status_names();
std::span<const std::string_view> project_status_names();
std::span<const std::string_view> area_status_names();

std::string_view task_status_name(TaskStatus status);
std::string_view project_status_name(ProjectStatus status);
std::string_view area_status_name(AreaStatus status);

// Byte-for-byte match against the names. The error is the unknown-variant text, which names the
// given text and lists the accepted names in order.
std::expected<TaskStatus, std::string> task_status_from_name(std::string_view name);
std::expected<ProjectStatus, std::string> project_status_from_name(std::string_view name);
std::expected<AreaStatus, std::string> area_status_from_name(std::string_view name);

struct Task {
  std::string id;
  std::string path;
  std::string title;
  TaskStatus status = TaskStatus::Inbox;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> completed_at;
  std::optional<std::string> due;
  std::optional<std::string> scheduled;
  std::optional<std::string> defer_until;
  std::optional<std::string> area;
  std::optional<std::string> project;
  std::string body;
  bool operator==(const Task&) const = default;
};

struct Project {
  std::string id;
  std::string path;
  std::string title;
  std::optional<ProjectStatus> status;
  std::optional<std::string> area;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> blocked_by;
  std::string body;
  bool operator==(const Project&) const = default;
};

struct Area {
  std::string id;
  std::string path;
  std::string title;
  std::optional<AreaStatus> status;
  std::optional<std::string> area_type;
  std::optional<std::string> description;
  std::string body;
  bool operator==(const Area&) const = default;
};

// What the front matter of each kind of file must hold; keys are the kebab-case front-matter keys.
struct TaskFrontmatter {
  std::string title;
  TaskStatus status = TaskStatus::Inbox;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> completed_at;
  std::optional<std::string> due;
  std::optional<std::string> scheduled;
  std::optional<std::string> defer_until;
  std::optional<std::string> area;
  std::optional<std::vector<std::string>> projects;
  bool operator==(const TaskFrontmatter&) const = default;
};

struct ProjectFrontmatter {
  std::string title;
  std::optional<ProjectStatus> status;
  std::optional<std::string> area;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> blocked_by;
  bool operator==(const ProjectFrontmatter&) const = default;
};

struct AreaFrontmatter {
  std::string title;
  std::optional<AreaStatus> status;
  std::optional<std::string> area_type;
  std::optional<std::string> description;
  bool operator==(const AreaFrontmatter&) const = default;
};

// JSON objects with the camelCase keys in declaration order.
nlohmann::ordered_json task_to_json(const Task& task);
nlohmann::ordered_json project_to_json(const Project& project);
nlohmann::ordered_json area_to_json(const Area& area);

// Appends the compact JSON text of a record or a list, byte for byte what dump() of its JSON
// object gives, without building that object. False, with `out` left partly written, when a text
// is not valid UTF-8: dump() refuses such a text, so callers fall back to it for its error.
bool append_json(std::string& out, const Task& task);
bool append_json(std::string& out, const Project& project);
bool append_json(std::string& out, const Area& area);
bool append_json(std::string& out, const std::vector<Task>& tasks);
bool append_json(std::string& out, const std::vector<Project>& projects);
bool append_json(std::string& out, const std::vector<Area>& areas);

// Hooks so that nlohmann converts records, lists of records and statuses directly.
void to_json(nlohmann::ordered_json& json, const Task& task);
void to_json(nlohmann::ordered_json& json, const Project& project);
void to_json(nlohmann::ordered_json& json, const Area& area);
void to_json(nlohmann::ordered_json& json, TaskStatus status);
void to_json(nlohmann::ordered_json& json, ProjectStatus status);
void to_json(nlohmann::ordered_json& json, AreaStatus status);

}  // namespace quorla::vault
