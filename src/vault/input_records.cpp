/*
 * Turns the JSON argument of a create or update command into its typed record, by handing it to
 * the generic `read_json`, which is instantiated here for each record type and either a filled
 * record or an error text comes back.
 */
#include "src/vault/input_records.h"

#include "src/records/json.h"

namespace quorla::vault {

std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::json& json) {
  return records::read_json<CreateTaskOptions>(json);
}
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::json& json) {
  return records::read_json<TaskUpdate>(json);
}
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::json& json) {
  return records::read_json<CreateProjectOptions>(json);
}
std::expected<ProjectUpdate, std::string> project_update_from_json(const nlohmann::json& json) {
  return records::read_json<ProjectUpdate>(json);
}

// `ordered_json` is a type of its own: without these overloads it would convert to `json` on the
// way in, copying the whole document and sorting its keys.
std::expected<CreateTaskOptions, std::string> create_task_options_from_json(
    const nlohmann::ordered_json& json) {
  return records::read_json<CreateTaskOptions>(json);
}
std::expected<TaskUpdate, std::string> task_update_from_json(const nlohmann::ordered_json& json) {
  return records::read_json<TaskUpdate>(json);
}
std::expected<CreateProjectOptions, std::string> create_project_options_from_json(
    const nlohmann::ordered_json& json) {
  return records::read_json<CreateProjectOptions>(json);
}
std::expected<ProjectUpdate, std::string> project_update_from_json(
    const nlohmann::ordered_json& json) {
  return records::read_json<ProjectUpdate>(json);
}

}  // namespace quorla::vault
