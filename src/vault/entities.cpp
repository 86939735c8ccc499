/*
 * Turns statuses into names and back, and records into JSON, by passing each typed call on to the
 * generic templates in records. Those templates work from the traits tables of the header, so a
 * change to a name or a field is made there and not here. Records have two JSON routes: text
 * appended straight to a string, and an ordered_json object.
 */
#include "src/vault/entities.h"

#include "src/records/json.h"

namespace quorla::vault {
namespace {

// The error is built from the same names array that the name functions index, so the names it
// lists are the ones written out.
template <typename Status>
std::expected<Status, std::string> status_from_name(std::string_view name) {
  if (auto status = records::enum_from_name<Status>(name)) {
    return *status;
  }
  return std::unexpected(records::unknown_variant(name, records::EnumTraits<Status>::names));
}

}  // namespace

// The span views a static constexpr array, so callers may keep it for as long as the program runs.
std::span<const std::string_view> task_status_names() {
  return records::EnumTraits<TaskStatus>::names;
}
std::span<const std::string_view> project_status_names() {
  return records::EnumTraits<ProjectStatus>::names;
}
std::span<const std::string_view> area_status_names() {
  return records::EnumTraits<AreaStatus>::names;
}

// The enumerator's value is the index: InProgress is 3, which gives "in-progress". The index is
// not checked here, so the status must be a declared enumerator.
std::string_view task_status_name(TaskStatus status) {
  return task_status_names()[static_cast<std::size_t>(status)];
}
std::string_view project_status_name(ProjectStatus status) {
  return project_status_names()[static_cast<std::size_t>(status)];
}
std::string_view area_status_name(AreaStatus status) {
  return area_status_names()[static_cast<std::size_t>(status)];
}

std::expected<TaskStatus, std::string> task_status_from_name(std::string_view name) {
  return status_from_name<TaskStatus>(name);
}
std::expected<ProjectStatus, std::string> project_status_from_name(std::string_view name) {
  return status_from_name<ProjectStatus>(name);
}
std::expected<AreaStatus, std::string> area_status_from_name(std::string_view name) {
  return status_from_name<AreaStatus>(name);
}

// The records:: qualifier is needed: an unqualified call would pick this overload again and
// recurse without end.
bool append_json(std::string& out, const Task& task) {
  return records::append_json(out, task);
}
bool append_json(std::string& out, const Project& project) {
  return records::append_json(out, project);
}
bool append_json(std::string& out, const Area& area) {
  return records::append_json(out, area);
}
bool append_json(std::string& out, const std::vector<Task>& tasks) {
  return records::append_json(out, tasks);
}
bool append_json(std::string& out, const std::vector<Project>& projects) {
  return records::append_json(out, projects);
}
bool append_json(std::string& out, const std::vector<Area>& areas) {
  return records::append_json(out, areas);
}

// nlohmann finds these hooks by argument-dependent lookup, so they have to stay in the namespace
// of the types they convert.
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
  return records::to_json(task);
}
nlohmann::ordered_json project_to_json(const Project& project) {
  return records::to_json(project);
}
nlohmann::ordered_json area_to_json(const Area& area) {
  return records::to_json(area);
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
