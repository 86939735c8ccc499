/*
 * Checks the status names of tasks, projects and areas and the JSON form of the three records.
 * Names are turned into enum values and back, and unknown ones must give an error text listing the
 * choices. Records are built field by field, converted and compared by key order, by single values
 * or by their full dumped text. The pages see these names, keys and nulls, so a change that breaks
 * an expectation here changes what they receive.
 */
#include "src/vault/entities.h"

#include <gtest/gtest.h>

namespace quorla::vault {
namespace {

using nlohmann::ordered_json;

// Returns the keys in the order they are stored, which is insertion order for ordered_json, so
// callers can check the order as well as the set.
std::vector<std::string> keys_of(const ordered_json& json) {
  std::vector<std::string> keys;
  for (const auto& item : json.items())
    keys.push_back(item.key());
  return keys;
}

// The name lists must have exactly this order, and each name must lead to a status that gives the
// same name back.
TEST(Entities, StatusNamesRoundTripInDeclarationOrder) {
  const std::vector<std::string_view> task = {"inbox",   "icebox",  "ready", "in-progress",
                                              "blocked", "dropped", "done"};
  const std::vector<std::string_view> project = {"planning",    "ready",  "blocked",
                                                 "in-progress", "paused", "done"};
  const std::vector<std::string_view> area = {"active", "archived"};
  EXPECT_EQ(std::vector(task_status_names().begin(), task_status_names().end()), task);
  EXPECT_EQ(std::vector(project_status_names().begin(), project_status_names().end()), project);
  EXPECT_EQ(std::vector(area_status_names().begin(), area_status_names().end()), area);
  for (std::size_t i = 0; i < task.size(); ++i) {
    auto status = task_status_from_name(task[i]);
    ASSERT_TRUE(status.has_value()) << task[i];
    // Ties the enum's numeric values to the list: "in-progress" is entry 3, so its status must
    // have the value 3. Inserting an enumerator without its name at the same place fails here.
    EXPECT_EQ(static_cast<std::size_t>(*status), i);
    EXPECT_EQ(task_status_name(*status), task[i]);
  }
  for (std::size_t i = 0; i < project.size(); ++i) {
    auto status = project_status_from_name(project[i]);
    ASSERT_TRUE(status.has_value()) << project[i];
    EXPECT_EQ(project_status_name(*status), project[i]);
  }
  EXPECT_EQ(area_status_from_name("archived"), AreaStatus::Archived);
}

// Matching does no case folding, trimming or swapping of separators: "Done", "done " and
// "in_progress" are all refused.
TEST(Entities, StatusNamesMatchByteForByte) {
  for (std::string_view name : {"Done", "done ", " done", "DONE", "in progress", "inprogress",
                                "in_progress", "", "hidden"}) {
    EXPECT_FALSE(task_status_from_name(name).has_value()) << '"' << name << '"';
  }
  // A valid project status, yet refused for a task: each kind of record has its own set of names.
  EXPECT_FALSE(task_status_from_name("planning").has_value());
  EXPECT_FALSE(area_status_from_name("hidden").has_value());
}

// The message repeats the text as it was given, capital included, and lists the names in
// declaration order.
TEST(Entities, UnknownStatusNamesTheTextAndListsTheNames) {
  EXPECT_EQ(project_status_from_name("Ready").error(),
            "unknown variant `Ready`, expected one of `planning`, `ready`, `blocked`, "
            "`in-progress`, `paused`, `done`");
  EXPECT_EQ(area_status_from_name("hidden").error(),
            "unknown variant `hidden`, expected one of `active`, `archived`");
}

TEST(Entities, TaskJsonHasEveryKeyInOrderWithNullForAbsent) {
  Task task;
  task.id = "0123456789abcdef";
  task.path = "/v/tasks/a.md";
  task.title = "Buy \"milk\"";
  task.status = TaskStatus::InProgress;
  // The date is kept as free text; the conversion neither parses nor refuses "tomorrow".
  task.due = "tomorrow";
  task.project = "[[Groceries]]";
  ordered_json json = task_to_json(task);
  // Keys are camelCase while the members are snake_case, and body comes last. Fields that were not
  // set are still present.
  EXPECT_EQ(keys_of(json), (std::vector<std::string>{"id", "path", "title", "status", "createdAt",
                                                     "updatedAt", "completedAt", "due", "scheduled",
                                                     "deferUntil", "area", "project", "body"}));
  // The body was never set and is written as an empty text, not null, because it is not optional.
  EXPECT_EQ(json.dump(),
            R"({"id":"0123456789abcdef","path":"/v/tasks/a.md","title":"Buy \"milk\"",)"
            R"("status":"in-progress","createdAt":null,"updatedAt":null,"completedAt":null,)"
            R"("due":"tomorrow","scheduled":null,"deferUntil":null,"area":null,)"
            R"("project":"[[Groceries]]","body":""})");
}

// null means the project has no such list, while [] means it has one without entries; a reader of
// the JSON can tell the two apart.
TEST(Entities, ProjectJsonTellsAnEmptyBlockedByListFromAnAbsentOne) {
  Project project;
  project.id = "id";
  project.path = "p.md";
  project.title = "P";
  EXPECT_EQ(keys_of(project_to_json(project)),
            (std::vector<std::string>{"id", "path", "title", "status", "area", "startDate",
                                      "endDate", "description", "blockedBy", "body"}));
  EXPECT_TRUE(project_to_json(project)["blockedBy"].is_null());
  EXPECT_TRUE(project_to_json(project)["status"].is_null());
  project.blocked_by = std::vector<std::string>{};
  project.status = ProjectStatus::Paused;
  EXPECT_EQ(project_to_json(project)["blockedBy"], ordered_json::array());
  EXPECT_EQ(project_to_json(project)["status"], "paused");
  // The entries are deliberately not in alphabetical order, which shows that the list is written
  // as it stands.
  project.blocked_by = std::vector<std::string>{"[[B]]", "[[A]]"};
  EXPECT_EQ(project_to_json(project)["blockedBy"].dump(), R"(["[[B]]","[[A]]"])");
}

// The member area_type becomes the key areaType. The unset description is null, and the newline in
// the body appears as an escape in the dumped text.
TEST(Entities, AreaJsonUsesAreaTypeKey) {
  Area area;
  area.id = "id";
  area.path = "a.md";
  area.title = "Work";
  area.status = AreaStatus::Archived;
  area.area_type = "client";
  area.body = "Notes\n";
  EXPECT_EQ(area_to_json(area).dump(),
            R"({"id":"id","path":"a.md","title":"Work","status":"archived",)"
            R"("areaType":"client","description":null,"body":"Notes\n"})");
}

TEST(Entities, ListsOfRecordsConvertThroughNlohmann) {
  Task task;
  task.title = "t";
  // No conversion function is named here: nlohmann finds the one for Task by itself and applies it
  // to each element of the vector.
  ordered_json list = std::vector<Task>{task, task};
  ASSERT_TRUE(list.is_array());
  EXPECT_EQ(list.size(), 2u);
  // Only the title was set, so this also pins the default status of a new task.
  EXPECT_EQ(list[1]["status"], "inbox");
}

}  // namespace
}  // namespace quorla::vault
