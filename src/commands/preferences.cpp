#include "src/commands/preferences.h"

#include <sys/stat.h>

#include <array>

#include "src/commands/file_io.h"
#include "src/commands/record_reader.h"
#include "src/commands/text.h"
#include "src/log/log.h"

namespace quorla::commands {
namespace {

constexpr const char* kTarget = kPreferencesLogTarget;

constexpr std::array<FieldSpec, 9> kFields = {{
    {"theme", FieldKind::text},
    {"quickPaneShortcut", FieldKind::optional_text},
    {"language", FieldKind::optional_text},
    {"tasksDir", FieldKind::optional_text},
    {"areasDir", FieldKind::optional_text},
    {"projectsDir", FieldKind::optional_text},
    {"ignore", FieldKind::optional_texts},
    {"showObsidianFeatures", FieldKind::optional_bool},
    {"permanentDeleteTasks", FieldKind::optional_bool},
}};

bool has_metadata(const std::filesystem::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

std::string debug_value(const std::string& text) {
  return nlohmann::json(text).dump();
}

std::string debug_value(const std::optional<std::string>& text) {
  return text ? "Some(" + debug_value(*text) + ")" : "None";
}

std::string debug_value(const std::optional<bool>& flag) {
  return flag ? std::string("Some(") + (*flag ? "true" : "false") + ")" : "None";
}

std::string debug_value(const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    return "None";
  }
  std::string text = "Some([";
  for (std::size_t i = 0; i < list->size(); ++i) {
    text += (i == 0 ? "" : ", ") + debug_value((*list)[i]);
  }
  return text + "])";
}

}  // namespace

AppPreferences default_preferences() {
  return AppPreferences{};
}

std::expected<AppPreferences, std::string> preferences_from_json(std::string_view json_text) {
  auto values = read_record(json_text, "struct AppPreferences", kFields);
  if (!values) {
    return std::unexpected(values.error());
  }
  auto& v = *values;
  AppPreferences preferences = default_preferences();
  if (auto theme = take_field<std::string>(v[0])) {
    preferences.theme = std::move(*theme);
  }
  preferences.quick_pane_shortcut = take_field<std::string>(v[1]);
  preferences.language = take_field<std::string>(v[2]);
  preferences.tasks_dir = take_field<std::string>(v[3]);
  preferences.areas_dir = take_field<std::string>(v[4]);
  preferences.projects_dir = take_field<std::string>(v[5]);
  preferences.ignore = take_field<std::vector<std::string>>(v[6]);
  preferences.show_obsidian_features = take_field<bool>(v[7]);
  preferences.permanent_delete_tasks = take_field<bool>(v[8]);
  return preferences;
}

std::expected<AppPreferences, std::string> preferences_from_value(const nlohmann::json& value) {
  return preferences_from_json(value.dump());
}

nlohmann::ordered_json preferences_to_json(const AppPreferences& p) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["theme"] = p.theme;
  json["quickPaneShortcut"] = json_or_null(p.quick_pane_shortcut);
  json["language"] = json_or_null(p.language);
  json["tasksDir"] = json_or_null(p.tasks_dir);
  json["areasDir"] = json_or_null(p.areas_dir);
  json["projectsDir"] = json_or_null(p.projects_dir);
  json["ignore"] = json_or_null(p.ignore);
  json["showObsidianFeatures"] = json_or_null(p.show_obsidian_features);
  json["permanentDeleteTasks"] = json_or_null(p.permanent_delete_tasks);
  return json;
}

std::string preferences_debug_text(const AppPreferences& p) {
  return "AppPreferences { theme: " + debug_value(p.theme) +
         ", quick_pane_shortcut: " + debug_value(p.quick_pane_shortcut) +
         ", language: " + debug_value(p.language) + ", tasks_dir: " + debug_value(p.tasks_dir) +
         ", areas_dir: " + debug_value(p.areas_dir) +
         ", projects_dir: " + debug_value(p.projects_dir) + ", ignore: " + debug_value(p.ignore) +
         ", show_obsidian_features: " + debug_value(p.show_obsidian_features) +
         ", permanent_delete_tasks: " + debug_value(p.permanent_delete_tasks) + " }";
}

std::expected<std::filesystem::path, std::string> get_preferences_path(const UserEnvironment& env) {
  auto dir = resolve_app_data_dir(env);
  if (!dir) {
    return std::unexpected("Failed to get app data directory: " + dir.error());
  }
  if (auto created = create_private_directories(*dir); !created) {
    return std::unexpected("Failed to create app data directory: " + created.error());
  }
  return *dir / "preferences.json";
}

std::expected<AppPreferences, std::string> load_preferences(const UserEnvironment& env) {
  log::debug(kTarget, "Loading preferences from disk");
  auto path = get_preferences_path(env);
  if (!path) {
    return std::unexpected(path.error());
  }
  if (!has_metadata(*path)) {
    log::info(kTarget, "Preferences file not found, using defaults");
    return default_preferences();
  }
  auto text = read_text_file(*path);
  if (!text) {
    std::string message = "Failed to read preferences file: " + text.error();
    log::error(kTarget, "{}", message);
    return std::unexpected(message);
  }
  auto preferences = preferences_from_json(*text);
  if (!preferences) {
    log::error(kTarget, "Failed to parse preferences JSON: {}", preferences.error());
    return std::unexpected("Failed to parse preferences: " + preferences.error());
  }
  log::info(kTarget, "Successfully loaded preferences");
  return preferences;
}

std::expected<void, std::string> save_preferences(const UserEnvironment& env,
                                                  const AppPreferences& preferences) {
  const std::string& theme = preferences.theme;
  if (theme != "light" && theme != "dark" && theme != "system") {
    return std::unexpected("Invalid theme: must be 'light', 'dark', or 'system'");
  }
  log::debug(kTarget, "Saving preferences to disk: {}", preferences_debug_text(preferences));
  auto path = get_preferences_path(env);
  if (!path) {
    return std::unexpected(path.error());
  }
  std::string text;
  try {
    text = preferences_to_json(preferences).dump(2);
  } catch (const nlohmann::json::exception& ex) {
    std::string message = "Failed to serialize preferences: " + json_error_description(ex.what());
    log::error(kTarget, "{}", message);
    return std::unexpected(message);
  }
  auto temp = std::filesystem::path(*path).replace_extension("tmp");
  auto replaced = replace_file(*path, temp, text);
  if (!replaced) {
    const ReplaceFailure& failure = replaced.error();
    if (failure.stage == ReplaceFailure::Stage::write) {
      std::string message = "Failed to write preferences file: " + failure.description;
      log::error(kTarget, "{}", message);
      return std::unexpected(message);
    }
    std::string message = "Failed to finalize preferences file: " + failure.description;
    log::error(kTarget, "{}", message);
    if (failure.cleanup_failure) {
      log::warn(kTarget, "Failed to remove temp file after rename failure: {}",
                *failure.cleanup_failure);
    }
    return std::unexpected(message);
  }
  log::info(kTarget, "Successfully saved preferences to {}", quoted_path(*path));
  return {};
}

std::optional<AppPreferences> load_preferences_from_disk(const UserEnvironment& env) {
  auto path = get_preferences_path(env);
  if (!path || !has_metadata(*path)) {
    return std::nullopt;
  }
  auto text = read_text_file(*path);
  if (!text) {
    log::warn(kTarget, "Failed to read preferences from {}: {}", path_to_text(*path), text.error());
    return std::nullopt;
  }
  auto preferences = preferences_from_json(*text);
  if (!preferences) {
    log::warn(kTarget, "Failed to parse preferences: {}", preferences.error());
    return std::nullopt;
  }
  return *preferences;
}

std::expected<std::string, std::string> greet(std::string_view name) {
  if (count_scalar_values(name) > 100) {
    std::string message = "Name too long (max 100 characters)";
    log::warn(kTarget, "Invalid greet input: {}", message);
    return std::unexpected(message);
  }
  log::info(kTarget, "Greeting user: {}", name);
  return fmt::format("Hello, {}! You've been greeted from the native side!", name);
}

}  // namespace quorla::commands
