// The vault's entity records (tasks, projects, areas), their statuses and their JSON forms.
// Records are plain values built only by the entity file reader; the JSON objects always carry
// every key, in declaration order, with null for what is absent. Each record's table at the end
// of this file is its one description: the JSON form, the front-matter reader and the typed
// client all come from it.
#pragma once

#include <nlohmann/json.hpp>

#include "src/records/record.h"

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quorla::vault {

// The values count up from 0 and index EnumTraits<TaskStatus>::names below, so a status added or
// moved here must be added or moved at the same position there. Blocked is 4, and names[4] is
// "blocked".
enum class TaskStatus : std::uint8_t { Inbox, Icebox, Ready, InProgress, Blocked, Dropped, Done };
// Shares some names with TaskStatus but not their values: Blocked is 2 here and 4 there. Going
// from one enum to the other has to pass through the name, not through a cast.
enum class ProjectStatus : std::uint8_t { Planning, Ready, Blocked, InProgress, Paused, Done };
enum class AreaStatus : std::uint8_t { Active, Archived };

// The names in declaration order, as written in files and on the wire ("in-progress").
std::span<const std::string_view> task_status_names();
std::span<const std::string_view> project_status_names();
std::span<const std::string_view> area_status_names();

// The view points into a static table, so it outlives the call and the status it was made from.
std::string_view task_status_name(TaskStatus status);
std::string_view project_status_name(ProjectStatus status);
std::string_view area_status_name(AreaStatus status);

// Byte-for-byte match against the names. The error is the unknown-variant text, which names the
// given text and lists the accepted names in order.
std::expected<TaskStatus, std::string> task_status_from_name(std::string_view name);
// "ready", "blocked", "in-progress" and "done" are accepted for tasks and projects alike; "inbox"
// is a task's name only and gives the error here.
std::expected<ProjectStatus, std::string> project_status_from_name(std::string_view name);
std::expected<AreaStatus, std::string> area_status_from_name(std::string_view name);

// The texts are held as they come, with no check in this type. Dates are plain strings too, so
// "2024-01-05" and "2024-01-05T00:00" count as different values even where they mean the same day.
struct Task {
  // EntityTable keeps views into this string as its index keys. Changing the id of an entity held
  // in a table would break its lookup, which is why the table hands out const entities only.
  std::string id;
  std::string path;
  std::string title;
  // Never absent, unlike the status of a project or an area. Inbox is just the value of a freshly
  // made object; the table below marks the front-matter key as Need::required.
  TaskStatus status = TaskStatus::Inbox;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> completed_at;
  std::optional<std::string> due;
  std::optional<std::string> scheduled;
  std::optional<std::string> defer_until;
  std::optional<std::string> area;
  // Holds one text although the front-matter key is "projects": the table below reads it with
  // Read::first_of_texts, so further elements of that list are not kept here.
  std::optional<std::string> project;
  std::string body;
  // Compares all members, path and body included, so the same note under two paths is not equal.
  bool operator==(const Task&) const = default;
};

struct Project {
  std::string id;
  std::string path;
  std::string title;
  // No value is a state of its own and differs from Planning, the enumerator with value 0. Code
  // that needs a status has to test for one first.
  std::optional<ProjectStatus> status;
  std::optional<std::string> area;
  std::optional<std::string> start_date;
  std::optional<std::string> end_date;
  std::optional<std::string> description;
  // An absent list and an empty one are different values and compare unequal.
  std::optional<std::vector<std::string>> blocked_by;
  std::string body;
  bool operator==(const Project&) const = default;
};

struct Area {
  std::string id;
  std::string path;
  std::string title;
  std::optional<AreaStatus> status;
  // Goes by three names: area_type in code, "areaType" in JSON and "type" in front matter.
  std::optional<std::string> area_type;
  std::optional<std::string> description;
  std::string body;
  bool operator==(const Area&) const = default;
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
// One record with invalid UTF-8 fails the whole list, and text appended before it may remain in
// `out`, so the caller has to drop that part before falling back.
bool append_json(std::string& out, const std::vector<Task>& tasks);
bool append_json(std::string& out, const std::vector<Project>& projects);
bool append_json(std::string& out, const std::vector<Area>& areas);

// Hooks so that nlohmann converts records, lists of records and statuses directly.
void to_json(nlohmann::ordered_json& json, const Task& task);
// The hooks take ordered_json because it keeps keys in the order they are added; a plain
// nlohmann::json would sort them by name.
void to_json(nlohmann::ordered_json& json, const Project& project);
void to_json(nlohmann::ordered_json& json, const Area& area);
// Without the status hooks nlohmann would write a status as its number, its default for enums.
void to_json(nlohmann::ordered_json& json, TaskStatus status);
void to_json(nlohmann::ordered_json& json, ProjectStatus status);
void to_json(nlohmann::ordered_json& json, AreaStatus status);

}  // namespace quorla::vault

namespace quorla::records {

// An explicit specialization must be declared before its first use would instantiate the primary
// template. Standing next to the enum, it reaches each includer together with it.
template <>
struct EnumTraits<vault::TaskStatus> {
  static constexpr std::string_view name = "TaskStatus";
  static constexpr std::string_view doc = " The statuses a task can have";
  // The position is the enumerator's value. With the size written out, a name too many fails to
  // compile, but a name too few compiles and leaves an empty text at the end: without "done",
  // names[6] would be "".
  static constexpr std::array<std::string_view, 7> names = {
      "inbox", "icebox", "ready", "in-progress", "blocked", "dropped", "done"};
};

template <>
struct EnumTraits<vault::ProjectStatus> {
  static constexpr std::string_view name = "ProjectStatus";
  static constexpr std::string_view doc = " The statuses a project can have";
  // Follows the order of ProjectStatus and not that of the task names: names[2] is "blocked" here
  // and "ready" there.
  static constexpr std::array<std::string_view, 6> names = {"planning",    "ready",  "blocked",
                                                            "in-progress", "paused", "done"};
};

template <>
struct EnumTraits<vault::AreaStatus> {
  static constexpr std::string_view name = "AreaStatus";
  static constexpr std::string_view doc =
      " The statuses an area can have\n"
      " Unlike tasks/projects, area status is for visibility only (active vs hidden).";
  // These texts are matched against what files hold, so after a rename a file with the old name
  // gets the unknown-variant error.
  static constexpr std::array<std::string_view, 2> names = {"active", "archived"};
};

// Shared by the three record tables, so the same field reads the same in each.
inline constexpr std::string_view kIdDoc = " Unique identifier derived from file path";
inline constexpr std::string_view kBodyDoc = " Markdown body content (after frontmatter)";

template <>
struct RecordTraits<vault::Task> {
  using T = vault::Task;
  static constexpr std::string_view name = "Task";
  static constexpr std::string_view read_name = "TaskFrontmatter";
  static constexpr std::string_view doc =
      " A task as handed to the user interface's typed client.\n"
      " Keys are camelCase for the TypeScript side.";
  static constexpr Source source = Source::file;
  // The order of the entries is the key order of the JSON, so it has to follow the struct. An
  // entity_field names the member, its JSON key and its front-matter key, as in created_at,
  // createdAt and created-at. A written_field has no front-matter key: id, path and body do not
  // come from there.
  static constexpr auto fields = std::tuple{
      written_field<&T::id>("id", "id", kIdDoc),
      written_field<&T::path>("path", "path", " Absolute file path to the task"),
      entity_field<&T::title>("title", "title", "title", Need::required,
                              " Task title from frontmatter"),
      entity_field<&T::status>("status", "status", "status", Need::required, " Task status"),
      entity_field<&T::created_at>("created_at", "createdAt", "created-at", Need::optional,
                                   " Creation date (ISO 8601)"),
      entity_field<&T::updated_at>("updated_at", "updatedAt", "updated-at", Need::optional,
                                   " Last update date (ISO 8601)"),
      entity_field<&T::completed_at>(
          "completed_at", "completedAt", "completed-at", Need::optional,
          " Completion date (ISO 8601) - set when status becomes done/dropped"),
      entity_field<&T::due>("due", "due", "due", Need::optional, " Due date/datetime (ISO 8601)"),
      entity_field<&T::scheduled>("scheduled", "scheduled", "scheduled", Need::optional,
                                  " Scheduled date (ISO 8601)"),
      entity_field<&T::defer_until>("defer_until", "deferUntil", "defer-until", Need::optional,
                                    " Defer until date (ISO 8601)"),
      entity_field<&T::area>("area", "area", "area", Need::optional,
                             " Area reference (WikiLink format, e.g., \"[[Work]]\")"),
      entity_field<&T::project>(
          "project", "project", "projects", Need::optional,
          " Project reference (WikiLink format) - first element of projects array",
          Read::first_of_texts),
      written_field<&T::body>("body", "body", kBodyDoc),
  };
};

// Need and the member's type go together: a key that may be missing needs a std::optional member
// to show that it was. Here the title alone is required.
template <>
struct RecordTraits<vault::Project> {
  using T = vault::Project;
  static constexpr std::string_view name = "Project";
  static constexpr std::string_view read_name = "ProjectFrontmatter";
  static constexpr std::string_view doc =
      " A project as handed to the user interface's typed client.";
  static constexpr Source source = Source::file;
  // blocked_by keeps a whole list and so takes no Read argument, whereas a task's project picks
  // one text out of a list and does.
  static constexpr auto fields = std::tuple{
      written_field<&T::id>("id", "id", kIdDoc),
      written_field<&T::path>("path", "path", " Absolute file path to the project"),
      entity_field<&T::title>("title", "title", "title", Need::required,
                              " Project title from frontmatter"),
      entity_field<&T::status>("status", "status", "status", Need::optional,
                               " Project status (a project need not have one)"),
      entity_field<&T::area>("area", "area", "area", Need::optional,
                             " Area reference (WikiLink format)"),
      entity_field<&T::start_date>("start_date", "startDate", "start-date", Need::optional,
                                   " Start date (ISO 8601)"),
      entity_field<&T::end_date>("end_date", "endDate", "end-date", Need::optional,
                                 " End date (ISO 8601)"),
      entity_field<&T::description>("description", "description", "description", Need::optional,
                                    " Short description"),
      entity_field<&T::blocked_by>("blocked_by", "blockedBy", "blocked-by", Need::optional,
                                   " Projects that block this one (WikiLink format)"),
      written_field<&T::body>("body", "body", kBodyDoc),
  };
};

template <>
struct RecordTraits<vault::Area> {
  using T = vault::Area;
  static constexpr std::string_view name = "Area";
  static constexpr std::string_view read_name = "AreaFrontmatter";
  static constexpr std::string_view doc =
      " An area as handed to the user interface's typed client.";
  static constexpr Source source = Source::file;
  // A new member needs an entry here as well as in the struct. Without one it would still count in
  // operator== but be missing from the JSON.
  static constexpr auto fields = std::tuple{
      written_field<&T::id>("id", "id", kIdDoc),
      written_field<&T::path>("path", "path", " Absolute file path to the area"),
      entity_field<&T::title>("title", "title", "title", Need::required,
                              " Area title from frontmatter"),
      entity_field<&T::status>("status", "status", "status", Need::optional,
                               " Area status (an area need not have one)"),
      entity_field<&T::area_type>(
          "area_type", "areaType", "type", Need::optional,
          " Area type, a free-form string (e.g., \"client\", \"life-area\")"),
      entity_field<&T::description>("description", "description", "description", Need::optional,
                                    " Short description"),
      written_field<&T::body>("body", "body", kBodyDoc),
  };
};

}  // namespace quorla::records
