// The direct JSON writer of records must give exactly dump()'s text of their JSON objects in
// ASCII only, and refuse exactly the texts that dump() refuses.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "src/vault/entities.h"

namespace quorla::vault {
namespace {

using nlohmann::ordered_json;

// dump()'s ASCII text, or nothing when dump() throws (a text that is not valid UTF-8).
template <typename T>
std::optional<std::string> dumped(const T& value) {
  try {
    // ordered_json keeps the keys in the order they were added; plain json would sort them and the
    // texts could not match.
    return ordered_json(value).dump(-1, ' ', /*ensure_ascii=*/true);
  } catch (const nlohmann::json::type_error&) {
    return std::nullopt;
  }
}

// Mirrors dumped: a refusal becomes nullopt and whatever was appended before it is dropped.
// Comparing the two results therefore checks the text and the refusal in one step.
template <typename T>
std::optional<std::string> written(const T& value) {
  std::string out;
  if (!append_json(out, value))
    return std::nullopt;
  return out;
}

// The first seven texts are valid UTF-8 and the others are malformed in different ways. The list
// test takes its records from the first five, so keep valid texts at the front. The text with a
// NUL gives its length of 12, since otherwise it would end at the zero byte.
const std::vector<std::string> kAwkwardTexts = {
    "",
    "plain",
    "quote \" and backslash \\ and slash /",
    std::string("nul \0 inside", 12),
    "\b\f\n\r\t \x01\x1f\x7f",
    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbf \xf4\x8f\xbf\xbf",
    "\xe2\x80\xa8\xe2\x80\xa9 line separators",
    "lone continuation \x80",
    "truncated \xe2\x82",
    "ends truncated \xf0\x9f\x98",
    "overlong \xc0\xaf and \xe0\x80\xaf",
    "surrogate \xed\xa0\x80",
    "above max \xf4\x90\x80\x80",
    "bad lead \xf5\x80\x80\x80 \xff",
    "latin-1 caf\xe9",
};

// Puts the text into fields that are always present, so a malformed one must be refused even in a
// sparse record. Filling adds the optional fields, with an empty completed_at to tell an empty
// text from an absent one.
Task task_with(const std::string& text, bool filled) {
  Task task;
  task.id = "tasks/" + text;
  task.path = "/vault/tasks/" + text + ".md";
  task.title = text;
  task.status = TaskStatus::InProgress;
  task.body = "# " + text + "\n\nbody";
  if (filled) {
    task.created_at = "2024-01-02T03:04:05Z";
    task.updated_at = text;
    task.completed_at = "";
    task.due = "2024-02-03";
    task.scheduled = text;
    task.defer_until = "2024-03-04";
    task.area = "areas/" + text;
    task.project = "[[" + text + "]]";
  }
  return task;
}

// A sparse project has no status either. The filled list puts the text between a plain entry and
// an empty one, so separators are checked on both sides of it.
Project project_with(const std::string& text, bool filled) {
  Project project;
  project.id = text;
  project.path = "/p/" + text;
  project.title = text;
  project.body = text;
  if (filled) {
    project.status = ProjectStatus::Paused;
    project.area = text;
    project.start_date = "2024-01-01";
    project.end_date = text;
    project.description = text;
    project.blocked_by = std::vector<std::string>{"a", text, ""};
  }
  return project;
}

// The random test uses the sparse form, where the same text stands in four fields.
Area area_with(const std::string& text, bool filled) {
  Area area;
  area.id = text;
  area.path = text;
  area.title = text;
  area.body = text;
  if (filled) {
    area.status = AreaStatus::Archived;
    area.area_type = text;
    area.description = text;
  }
  return area;
}

// For malformed texts both sides are nullopt, so these comparisons also check that the writer
// refuses them.
TEST(EntitiesJson, RecordsMatchTheEncoderOnAwkwardTexts) {
  for (const auto& text : kAwkwardTexts) {
    for (bool filled : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(text) + (filled ? " filled" : " sparse"));
      EXPECT_EQ(written(task_with(text, filled)), dumped(task_with(text, filled)));
      EXPECT_EQ(written(project_with(text, filled)), dumped(project_with(text, filled)));
      EXPECT_EQ(written(area_with(text, filled)), dumped(area_with(text, filled)));
    }
  }
  // An empty list and an absent one are different values, and the filled project above only covers
  // a list with entries.
  Project empty_list = project_with("x", true);
  empty_list.blocked_by = std::vector<std::string>{};
  EXPECT_EQ(written(empty_list), dumped(empty_list));
}

TEST(EntitiesJson, ListsMatchTheEncoder) {
  std::vector<Task> tasks;
  std::vector<Project> projects;
  std::vector<Area> areas;
  // Empty lists come first, as they have no elements and no separators.
  EXPECT_EQ(written(tasks), dumped(tasks));
  EXPECT_EQ(written(projects), dumped(projects));
  EXPECT_EQ(written(areas), dumped(areas));
  for (std::size_t i = 0; i < 5; ++i) {
    tasks.push_back(task_with(kAwkwardTexts[i], i % 2 == 0));
    // The values 0 to 4 are all valid statuses, so each of these tasks is written with a different
    // status name.
    tasks.back().status = static_cast<TaskStatus>(i);
    // Filled on odd indexes, the opposite of tasks and areas, so both list patterns occur:
    // starting with a sparse record and starting with a filled one.
    projects.push_back(project_with(kAwkwardTexts[i], i % 2 == 1));
    areas.push_back(area_with(kAwkwardTexts[i], i % 2 == 0));
  }
  EXPECT_EQ(written(tasks), dumped(tasks));
  EXPECT_EQ(written(projects), dumped(projects));
  EXPECT_EQ(written(areas), dumped(areas));
  // One bad text anywhere refuses the whole list, as the encoder does.
  tasks.push_back(task_with("fine", true));
  // 0xc3 announces a two-byte character but the text ends there. It sits in one field of the last
  // of six tasks, after five that can be written.
  tasks.back().project = "bad \xc3";
  EXPECT_EQ(written(tasks), std::nullopt);
  EXPECT_EQ(dumped(tasks), std::nullopt);
}

TEST(EntitiesJson, RandomBytesMatchTheEncoder) {
  // Short texts drawn mostly from the bytes where UTF-8 rules change, so that every lead and
  // continuation boundary is crossed many times.
  const std::vector<unsigned char> pool = {0x00, 0x1f, 0x20, '"',  '\\', 'a',  0x7f, 0x80, 0x8f,
                                           0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xdf, 0xe0,
                                           0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4,
                                           0xf5, 0xff, '\n', 0x08, 0x0c, 0x0d, 0x09, 0x01, 0x10};
  // A fixed seed brings a failing text back on the next run of the same build.
  std::mt19937 random(20240101);
  // The bounds are inclusive, hence size() - 1.
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  // Up to six bytes leave room for a complete four-byte character with others around it, and 0
  // covers the empty text.
  std::uniform_int_distribution<int> length(0, 6);
  int valid = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n)
      text += static_cast<char>(pool[pick(random)]);
    Area area = area_with(text, false);
    auto expected = dumped(area);
    // Stops at the first mismatch and prints the text with its unprintable bytes escaped.
    ASSERT_EQ(written(area), expected) << testing::PrintToString(text);
    valid += expected.has_value();
  }
  // Both outcomes were exercised.
  EXPECT_GT(valid, 1000);
  EXPECT_LT(valid, 19000);
}

}  // namespace
}  // namespace quorla::vault
