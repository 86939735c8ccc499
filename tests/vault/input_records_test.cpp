/*
 * Reads JSON values into the option and update records for tasks and projects and compares the
 * whole record or the exact error text. A record may come as an object with named fields or as an
 * array with every field in its place. The tests keep three inputs apart: a field that is absent
 * or null, one that is an empty string, and one of the wrong type. Each reader returns either the
 * record or a message, so the tests check which one they hold before they look inside.
 */
#include "src/vault/input_records.h"

#include <gtest/gtest.h>

namespace quorla::vault {
namespace {

using nlohmann::json;

// An empty object is enough here, because no field of these options is required.
TEST(InputRecords, CreateTaskOptionsTellAbsentNullAndEmptyApart) {
  auto empty = create_task_options_from_json(json::object());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, CreateTaskOptions{});

  // Field names are matched exactly: `deferuntil` is an unknown key, so its number raises no type
  // error and does not disturb `deferUntil`. The nested `extra` is ignored in the same way.
  auto given = create_task_options_from_json(json::parse(R"({
      "title": "", "status": "in-progress", "projectId": "Groceries", "areaId": null,
      "scheduled": "2024-01-19", "due": "", "deferUntil": "2024-01-18",
      "deferuntil": 5, "extra": {"nested": [1, 2]}})"));
  ASSERT_TRUE(given.has_value()) << given.error();
  // `area_id` is left untouched, so the comparison also proves that a null `areaId` reads like an
  // absent one.
  CreateTaskOptions expected;
  expected.title = "";
  expected.status = TaskStatus::InProgress;
  expected.project_id = "Groceries";
  expected.scheduled = "2024-01-19";
  expected.due = "";
  expected.defer_until = "2024-01-18";
  EXPECT_EQ(*given, expected);
}

// `id` is the one field this object form requires. A null title gives no value, while "" gives a
// value that is empty, so a caller can tell "not given" from "set to nothing".
TEST(InputRecords, TaskUpdateNeedsItsIdAndKeepsNullApartFromEmpty) {
  auto missing = task_update_from_json(json::parse(R"({"title": "x"})"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "missing field `id`");

  auto null_title = task_update_from_json(json::parse(R"({"id": "abc", "title": null})"));
  ASSERT_TRUE(null_title.has_value());
  EXPECT_EQ(null_title->id, "abc");
  EXPECT_FALSE(null_title->title.has_value());

  auto empty_title =
      task_update_from_json(json::parse(R"({"id": "abc", "title": "", "body": ""})"));
  ASSERT_TRUE(empty_title.has_value());
  EXPECT_EQ(empty_title->title, std::optional<std::string>(""));
  EXPECT_EQ(empty_title->body, std::optional<std::string>(""));

  // A status may also be written as a map whose single key is the variant and whose value is null.
  // With another value, such as 1, the same map is refused in the error table below.
  auto status_map =
      task_update_from_json(json::parse(R"({"id": "abc", "status": {"done": null}})"));
  ASSERT_TRUE(status_map.has_value());
  EXPECT_EQ(status_map->status, TaskStatus::Done);
}

TEST(InputRecords, ProjectRecords) {
  auto no_title = create_project_options_from_json(json::parse(R"({"status": "paused"})"));
  ASSERT_FALSE(no_title.has_value());
  EXPECT_EQ(no_title.error(), "missing field `title`");

  // Only the presence of `title` is checked, not its content: an empty title is accepted and
  // equals the default record.
  auto empty_title = create_project_options_from_json(json::parse(R"({"title": ""})"));
  ASSERT_TRUE(empty_title.has_value());
  EXPECT_EQ(*empty_title, CreateProjectOptions{});

  auto full = project_update_from_json(json::parse(R"({"id": "p", "status": "planning",
      "area": "", "description": "d", "startDate": "2024-01-01", "endDate": null, "body": "b"})"));
  ASSERT_TRUE(full.has_value()) << full.error();
  // `title` and `end_date` stay unset in the expected record, the first because it was absent and
  // the second because it was null. `area` is set, although it is empty.
  ProjectUpdate expected;
  expected.id = "p";
  expected.status = ProjectStatus::Planning;
  expected.area = "";
  expected.description = "d";
  expected.start_date = "2024-01-01";
  expected.body = "b";
  EXPECT_EQ(*full, expected);
}

// The array has to hold all ten fields, with null for those not given. Counting from 0, `due` is
// element 6, `body` is element 8 and `body_base` is element 9.
TEST(InputRecords, ArraysGiveEveryFieldByPosition) {
  auto update = task_update_from_json(json::parse(
      R"(["id1", "T", "ready", null, null, null, "2024-02-02", null, "B", "0a1b2c3d"])"));
  ASSERT_TRUE(update.has_value()) << update.error();
  EXPECT_EQ(update->id, "id1");
  EXPECT_EQ(update->title, "T");
  EXPECT_EQ(update->status, TaskStatus::Ready);
  EXPECT_EQ(update->due, "2024-02-02");
  EXPECT_FALSE(update->project.has_value());
  EXPECT_EQ(update->body, "B");
  EXPECT_EQ(update->body_base, "0a1b2c3d");
}

TEST(InputRecords, BadRecordsFailWithTheReadersText) {
  struct Case {
    std::string input;
    std::string error;
  };
  // Messages name the JSON type found and, for plain scalars, the value too. Variants are
  // case-sensitive, so `Ready` fails. Arrays are refused when too short (2) and when too long
  // (11).
  const std::vector<Case> task_cases = {
      {R"({"id": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"id": null})", "invalid type: null, expected a string"},
      {R"({"id": "a", "title": ["x"]})", "invalid type: sequence, expected a string"},
      {R"({"id": "a", "due": true})", "invalid type: boolean `true`, expected a string"},
      {R"({"id": "a", "body": {"x": 1}})", "invalid type: map, expected a string"},
      {R"({"id": "a", "area": 1.5})", "invalid type: floating point `1.5`, expected a string"},
      {R"({"id": "a", "status": "Ready"})",
       "unknown variant `Ready`, expected one of `inbox`, `icebox`, `ready`, `in-progress`, "
       "`blocked`, `dropped`, `done`"},
      {R"({"id": "a", "status": "planning"})",
       "unknown variant `planning`, expected one of `inbox`, `icebox`, `ready`, `in-progress`, "
       "`blocked`, `dropped`, `done`"},
      {R"({"id": "a", "status": 3})", "invalid type: integer `3`, expected enum TaskStatus"},
      {R"({"id": "a", "status": {"done": 1}})", "invalid type: map, expected enum TaskStatus"},
      {R"(["a", "T"])", "invalid length 2, expected struct TaskUpdate with 10 elements"},
      {R"(["a", null, null, null, null, null, null, null, null, null, null])",
       "invalid length 11, expected struct TaskUpdate with 10 elements"},
      {R"("a")", "invalid type: string \"a\", expected struct TaskUpdate"},
      {R"(null)", "invalid type: null, expected struct TaskUpdate"},
  };
  for (const Case& c : task_cases) {
    auto result = task_update_from_json(json::parse(c.input));
    ASSERT_FALSE(result.has_value()) << c.input;
    EXPECT_EQ(result.error(), c.error) << c.input;
  }
  // `inbox` is a valid status for a task but not for a project, so the message has to list the
  // project variants.
  auto project = project_update_from_json(json::parse(R"({"id": "p", "status": "inbox"})"));
  ASSERT_FALSE(project.has_value());
  EXPECT_EQ(project.error(),
            "unknown variant `inbox`, expected one of `planning`, `ready`, `blocked`, "
            "`in-progress`, `paused`, `done`");
  // An empty object would do for this record, but an empty array does not: the array form needs
  // its full length even when every field is optional.
  auto options = create_task_options_from_json(json::array());
  ASSERT_FALSE(options.has_value());
  EXPECT_EQ(options.error(), "invalid length 0, expected struct CreateTaskOptions with 7 elements");
  auto project_options = create_project_options_from_json(json(7));
  ASSERT_FALSE(project_options.has_value());
  EXPECT_EQ(project_options.error(),
            "invalid type: integer `7`, expected struct CreateProjectOptions");
}

// The readers also take the JSON type that keeps its keys in insertion order, and "" is still a
// present value there.
TEST(InputRecords, OrderedJsonReadsTheSame) {
  auto update = task_update_from_json(nlohmann::ordered_json::parse(R"({"id": "x", "due": ""})"));
  ASSERT_TRUE(update.has_value());
  EXPECT_EQ(update->due, std::optional<std::string>(""));
}

}  // namespace
}  // namespace quorla::vault
