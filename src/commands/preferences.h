// The user's preferences, kept in preferences.json in the application data directory. Nothing is
// cached: every load reads the file and every save replaces it whole through preferences.tmp.
// Loads and saves may run on several worker threads at once; saves of the file are serialised.
#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/commands/app_dirs.h"
#include "src/records/record.h"

namespace quorla::commands {

// Application preferences that persist to disk.
// Only contains settings that should be saved between sessions.
struct AppPreferences {
  std::string theme = "system";
  // Global accelerator that toggles the quick pane; null uses the default shortcut.
  std::optional<std::string> quick_pane_shortcut;
  // Preferred interface language code (en, es, de, ...); null uses system locale detection.
  std::optional<std::string> language;
  // Directory containing task files.
  std::optional<std::string> tasks_dir;
  // Directory containing area files.
  std::optional<std::string> areas_dir;
  // Directory containing project files.
  std::optional<std::string> projects_dir;
  // File-name patterns to ignore when scanning the vault directories.
  std::optional<std::vector<std::string>> ignore;
  // Whether the interface shows the features of the outside note application.
  std::optional<bool> show_obsidian_features;
  // False or null moves deleted tasks to the OS trash; true deletes them with no recovery option.
  std::optional<bool> permanent_delete_tasks;

  bool operator==(const AppPreferences&) const = default;
};

inline constexpr const char* kPreferencesLogTarget = "quorla_desktop_lib::commands::preferences";

AppPreferences default_preferences();

// The record reader: object or array form, strict types, no repeated keys, defaults for what
// is left out. Fails with the reader's description, which ends with the line and column.
std::expected<AppPreferences, std::string> preferences_from_json(std::string_view json_text);
// The same rules for an already decoded value (the save command's argument).
std::expected<AppPreferences, std::string> preferences_from_value(const nlohmann::json& value);

// All nine keys in record order, unset ones as null.
nlohmann::ordered_json preferences_to_json(const AppPreferences& preferences);

// The debug form: the record name with each field's name and value.
std::string preferences_debug_text(const AppPreferences& preferences);

// Creates the application data directory and answers the path of preferences.json.
std::expected<std::filesystem::path, std::string> get_preferences_path(const UserEnvironment& env);

// Command: the stored preferences, or the defaults when there is no file.
std::expected<AppPreferences, std::string> load_preferences(const UserEnvironment& env);

// The name an unreadable preferences file is kept under before a save replaces it.
inline constexpr const char* kUnreadableSuffix = ".unreadable";

// Command: validates the theme and replaces the file with the record. A file there that cannot
// be read as preferences (a stray comma, not UTF-8) is kept first, under preferences.json
// followed by kUnreadableSuffix (then ".1", ".2", ... while that name is taken), so that its
// bytes survive; answers that path, or nothing when there was no such file. A save that cannot
// keep it replaces nothing.
std::expected<std::optional<std::filesystem::path>, std::string> save_preferences(
    const UserEnvironment& env, const AppPreferences& preferences);

// The start-up read: the stored preferences, or nothing (missing file or any failure).
std::optional<AppPreferences> load_preferences_from_disk(const UserEnvironment& env);

// Command: a greeting for a name of at most 100 characters.
std::expected<std::string, std::string> greet(std::string_view name);

}  // namespace quorla::commands

// The one description of the record: its JSON form, its reader, its debug text and its type in
// the typed client.
namespace quorla::records {

template <>
struct RecordTraits<commands::AppPreferences> {
  using T = commands::AppPreferences;
  static constexpr std::string_view name = "AppPreferences";
  // As an argument too the record is read as the file is, with the same errors.
  static constexpr bool read_as_text = true;
  static constexpr std::string_view doc =
      " Application preferences that persist to disk.\n"
      " Only contains settings that should be saved between sessions.";
  static constexpr auto fields = std::tuple{
      field<&T::theme>("theme", "theme"),
      field<&T::quick_pane_shortcut>(
          "quick_pane_shortcut", "quickPaneShortcut", Need::optional,
          " Global shortcut for the quick pane (e.g., \"CommandOrControl+Shift+.\")\n"
          " If None, uses the default shortcut"),
      field<&T::language>("language", "language", Need::optional,
                          " User's preferred language (e.g., \"en\", \"es\", \"de\")\n"
                          " If None, uses system locale detection"),
      field<&T::tasks_dir>("tasks_dir", "tasksDir", Need::optional,
                           " Directory containing task files"),
      field<&T::areas_dir>("areas_dir", "areasDir", Need::optional,
                           " Directory containing area files"),
      field<&T::projects_dir>("projects_dir", "projectsDir", Need::optional,
                              " Directory containing project files"),
      field<&T::ignore>("ignore", "ignore", Need::optional,
                        " File-name patterns to ignore when scanning the vault directories"),
      field<&T::show_obsidian_features>(
          "show_obsidian_features", "showObsidianFeatures", Need::optional,
          " Show features of the Obsidian note application (Open in Obsidian and the like)\n"
          " Set when the vault directories lie inside an Obsidian vault"),
      field<&T::permanent_delete_tasks>(
          "permanent_delete_tasks", "permanentDeleteTasks", Need::optional,
          " If true, task files are deleted permanently with no recovery option\n"
          " If false or None, tasks are moved to the OS trash"),
  };
};

}  // namespace quorla::records
