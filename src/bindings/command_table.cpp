#include "src/bindings/command_table.h"

#include <initializer_list>

namespace quorla::bindings {
namespace {

using T = TypeDesc;

std::string doc(std::initializer_list<const char*> lines) {
  return doc_text(lines);
}

ArgDesc req(std::string name, std::string key, TypeDesc type) {
  return {std::move(name), std::move(key), std::move(type), true};
}
ArgDesc opt(std::string name, std::string key, TypeDesc type) {
  return {std::move(name), std::move(key), T::nullable(std::move(type)), false};
}

constexpr auto app = Injected::app;
constexpr auto vm = Injected::vault_manager;
constexpr auto text_err = ErrorKind::text;
constexpr auto vault_err = ErrorKind::vault;
constexpr auto recovery_err = ErrorKind::recovery;

std::vector<CommandDesc> make_table() {
  std::vector<CommandDesc> t;
  t.reserve(32);
  t.push_back({"greet",
               doc({"Simple greeting command for demonstration purposes."}),
               {},
               {req("name", "name", T::text())},
               T::text(),
               text_err,
               false});
  t.push_back({"load_preferences",
               doc({"Loads user preferences from disk.",
                    "Returns default preferences if the file doesn't exist."}),
               {app},
               {},
               T::named("AppPreferences"),
               text_err,
               true});
  t.push_back({"save_preferences",
               doc({"Saves user preferences to disk.",
                    "Uses atomic write (temp file + rename) to prevent corruption."}),
               {app},
               {req("preferences", "preferences", T::named("AppPreferences"))},
               T::nothing(),
               text_err,
               true});
  t.push_back({"send_native_notification",
               doc({"Sends a native system notification.",
                    "On mobile platforms, returns an error as notifications are not yet "
                    "supported."}),
               {app},
               {req("title", "title", T::text()), opt("body", "body", T::text())},
               T::nothing(),
               text_err,
               true});
  t.push_back({"save_emergency_data",
               doc({"Saves emergency data to a JSON file for later recovery.",
                    "Validates filename and enforces a 10MB size limit."}),
               {app},
               {req("filename", "filename", T::text()), req("data", "data", T::any_json())},
               T::nothing(),
               recovery_err,
               true});
  t.push_back({"load_emergency_data",
               doc({"Loads emergency data from a previously saved JSON file.",
                    "Returns FileNotFound if the file doesn't exist."}),
               {app},
               {req("filename", "filename", T::text())},
               T::any_json(),
               recovery_err,
               true});
  t.push_back({"cleanup_old_recovery_files",
               doc({"Removes recovery files older than the retention period.",
                    "Returns the count of removed files."}),
               {app},
               {},
               T::u32(),
               recovery_err,
               true});
  t.push_back({"show_quick_pane",
               doc({"Shows the quick pane window and makes it the key window (for keyboard "
                    "input)."}),
               {app},
               {},
               T::nothing(),
               text_err,
               false});
  t.push_back({"dismiss_quick_pane",
               doc({"Dismisses the quick pane window.",
                    "On macOS, resigns key window status before hiding to avoid activating main "
                    "window."}),
               {app},
               {},
               T::nothing(),
               text_err,
               false});
  t.push_back({"toggle_quick_pane",
               doc({"Toggles the quick pane window visibility."}),
               {app},
               {},
               T::nothing(),
               text_err,
               false});
  t.push_back({"get_default_quick_pane_shortcut",
               doc({"Returns the default shortcut constant for frontend use."}),
               {},
               {},
               T::text(),
               ErrorKind::none,
               false});
  t.push_back(
      {"update_quick_pane_shortcut",
       doc({"Updates the global shortcut for the quick pane.", "Pass None to reset to default."}),
       {app},
       {opt("shortcut", "shortcut", T::text())},
       T::nothing(),
       text_err,
       false});
  t.push_back({"read_cli_config",
               doc({"Read CLI config from ~/.quorla.json"}),
               {},
               {},
               T::named("CliConfig"),
               ErrorKind::cli_config,
               true});
  t.push_back({"get_app_data_dir",
               doc({"Get the app's data directory path"}),
               {app},
               {},
               T::text(),
               text_err,
               false});
  t.push_back({"open_app_data_dir",
               doc({"Open the app's data directory in the system file manager"}),
               {app},
               {},
               T::nothing(),
               text_err,
               false});
  t.push_back({"is_dev_mode",
               doc({"Check if running in development mode"}),
               {},
               {},
               T::boolean(),
               ErrorKind::none,
               false});
  t.push_back(
      {"get_dummy_vault_paths", "", {}, {}, T::named("DummyVaultPaths"), ErrorKind::none, false});
  t.push_back(
      {"init_vault",
       doc({"Initialize the vault with the given configuration.",
            "Should be called after preferences are loaded."}),
       {app, vm},
       {req("tasks_dir", "tasksDir", T::text()), req("projects_dir", "projectsDir", T::text()),
        req("areas_dir", "areasDir", T::text()), opt("ignore", "ignore", T::list(T::text()))},
       T::nothing(),
       vault_err,
       false});
  t.push_back({"is_vault_configured",
               doc({"Check if the vault is configured"}),
               {vm},
               {},
               T::boolean(),
               ErrorKind::none,
               false});
  t.push_back({"refresh_vault",
               doc({"Refresh the vault by re-scanning all directories.",
                    "Call this when receiving the vault-changed event."}),
               {vm},
               {},
               T::nothing(),
               vault_err,
               false});
  t.push_back({"list_tasks",
               doc({"Get all tasks from the vault"}),
               {vm},
               {},
               T::list(T::named("Task")),
               vault_err,
               false});
  t.push_back({"list_projects",
               doc({"Get all projects from the vault"}),
               {vm},
               {},
               T::list(T::named("Project")),
               vault_err,
               false});
  t.push_back({"list_areas",
               doc({"Get all areas from the vault"}),
               {vm},
               {},
               T::list(T::named("Area")),
               vault_err,
               false});
  t.push_back({"get_task",
               doc({"Get a task by ID"}),
               {vm},
               {req("id", "id", T::text())},
               T::named("Task"),
               vault_err,
               false});
  t.push_back({"get_project",
               doc({"Get a project by ID"}),
               {vm},
               {req("id", "id", T::text())},
               T::named("Project"),
               vault_err,
               false});
  t.push_back({"get_area",
               doc({"Get an area by ID"}),
               {vm},
               {req("id", "id", T::text())},
               T::named("Area"),
               vault_err,
               false});
  t.push_back({"create_task",
               doc({"Create a new task"}),
               {vm},
               {req("options", "options", T::named("CreateTaskOptions"))},
               T::named("Task"),
               vault_err,
               false});
  t.push_back({"create_project",
               doc({"Create a new project"}),
               {vm},
               {req("options", "options", T::named("CreateProjectOptions"))},
               T::named("Project"),
               vault_err,
               false});
  t.push_back({"update_task",
               doc({"Update an existing task"}),
               {vm},
               {req("update", "update", T::named("TaskUpdate"))},
               T::named("Task"),
               vault_err,
               false});
  t.push_back({"update_project",
               doc({"Update an existing project"}),
               {vm},
               {req("update", "update", T::named("ProjectUpdate"))},
               T::named("Project"),
               vault_err,
               false});
  t.push_back(
      {"delete_task",
       doc({"Delete a task by ID.", "", "If `permanent` is true, the file is permanently deleted.",
            "Otherwise, it's moved to the OS trash/recycle bin."}),
       {vm},
       {req("id", "id", T::text()), req("permanent", "permanent", T::boolean())},
       T::nothing(),
       vault_err,
       false});
  t.push_back({"get_entity_raw_content",
               doc({"Get raw file content for an entity (task, project, or area) by ID.",
                    "Returns the entire markdown file as a string."}),
               {vm},
               {req("entity_type", "entityType", T::text()), req("id", "id", T::text())},
               T::text(),
               vault_err,
               false});
  return t;
}

}  // namespace

const std::vector<CommandDesc>& command_descriptions() {
  static const std::vector<CommandDesc> table = make_table();
  return table;
}

TypeDesc error_type(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::none:
      return T::nothing();
    case ErrorKind::text:
      return T::text();
    case ErrorKind::vault:
      return T::named("VaultError");
    case ErrorKind::cli_config:
      return T::named("CliConfigError");
    case ErrorKind::recovery:
      return T::named("RecoveryError");
  }
  return T::nothing();
}

CommandList build_command_list() {
  CommandList list;
  list.entries.reserve(32);
  for (const CommandDesc& command : command_descriptions()) {
    for (const ArgDesc& arg : command.args)
      collect_records(arg.type, list.records);
    collect_records(command.result, list.records);
    collect_records(error_type(command.error), list.records);
    list.entries.push_back(&command);
  }
  return list;
}

}  // namespace quorla::bindings
