/*
 * Checks how the vault reader turns Markdown text with a YAML front matter into task, project and
 * area records, and which error comes back when it cannot. The first tests are mostly tables that
 * pass text straight to the parse functions and compare the result with a record, JSON text or
 * body taken from the row. One test calls the record readers on YAML values to pin their exact
 * messages. The rest use a fixture that writes files to a temporary directory, which brings in
 * paths, file system failures and a reused ReadScratch. Text that lacks a usable front matter must
 * stay distinct from a file that cannot be read or is not valid UTF-8.
 */
#include "src/vault/reader.h"
#include "src/vault/writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorla::vault {
namespace {

using namespace std::string_literals;

const std::string kPath = "/vault/tasks/a.md";

// The YAML must end with its own newline, or the closing dashes would join its last line. For
// example, "title: t\n" becomes "---\ntitle: t\n---\n". Tests append a body directly to the
// result.
std::string front(std::string_view yaml) {
  return "---\n" + std::string(yaml) + "---\n";
}

// Compares the whole error with a freshly built one, so an error that carries another path fails
// the check as well as one of another kind.
bool is_frontmatter_error(const VaultError& error, std::string_view path = kPath) {
  return error == frontmatter_parse_error(std::string(path));
}

struct TaskCase {
  std::string name;
  std::string yaml;
  // Applied to a task titled "t" with status inbox; nothing means the file is unreadable.
  std::optional<std::function<void(Task&)>> expect;
};

// Rows with an expectation describe only how the record differs from the base task, and rows with
// nothing must give a front matter error. The wikilink rows exist because an unquoted [[Work]] is
// a list inside a list in YAML, which a text field refuses, while the quoted form is text.
TEST(ParseTask, FrontMatterTable) {
  // For rows whose result is exactly the base task, such as those with unknown keys or an absent
  // date.
  auto same = [](Task&) {};
  // Plain scalars have a type before they reach a field: 2024 and 20250115 are integers and true
  // is a boolean, so a text field refuses them, while '2024' in quotes is text. Null and True with
  // a capital are text as well. The values .nan and inf count as null, which leaves an optional
  // field such as due absent but makes the required title fail.
  const std::vector<TaskCase> cases = {
      {"minimal", "title: t\nstatus: inbox\n", same},
      {"every field",
       "title: t\nstatus: done\ncreated-at: 2025-01-15T10:00:00Z\nupdated-at: x\n"
       "completed-at: y\ndue: 2025-01-15\nscheduled: tomorrow\ndefer-until: 2025-13-45\n"
       "area: '[[Work]]'\nprojects:\n  - '[[A]]'\n",
       [](Task& t) {
         t.status = TaskStatus::Done;
         // Dates are kept as the text that was written, with no check or conversion: "x",
         // "tomorrow" and even "2025-13-45", which has no valid month, come through unchanged.
         t.created_at = "2025-01-15T10:00:00Z";
         t.updated_at = "x";
         t.completed_at = "y";
         t.due = "2025-01-15";
         t.scheduled = "tomorrow";
         t.defer_until = "2025-13-45";
         t.area = "[[Work]]";
         // The YAML key holds a list but the record keeps one project, the first entry. The list
         // is still checked as a whole: ['[[A]]', ~] is refused although its first entry is good.
         t.project = "[[A]]";
       }},
      {"missing status", "title: t\n", std::nullopt},
      {"missing title", "status: inbox\n", std::nullopt},
      {"project status in a task", "title: t\nstatus: planning\n", std::nullopt},
      {"status with a capital", "title: t\nstatus: Done\n", std::nullopt},
      {"status with a trailing blank", "title: t\nstatus: 'done '\n", std::nullopt},
      {"null status", "title: t\nstatus: ~\n", std::nullopt},
      {"status as one-entry mapping", "title: t\nstatus: {in-progress: ~}\n",
       [](Task& t) { t.status = TaskStatus::InProgress; }},
      {"status mapping with a value", "title: t\nstatus: {done: 1}\n", std::nullopt},
      {"status mapping with two entries", "title: t\nstatus: {done: ~, ready: ~}\n", std::nullopt},
      {"status as a list", "title: t\nstatus: [done]\n", std::nullopt},
      {"status as a number", "title: t\nstatus: 3\n", std::nullopt},
      {"bare number title", "title: 2024\nstatus: inbox\n", std::nullopt},
      {"quoted number title", "title: '2024'\nstatus: inbox\n", [](Task& t) { t.title = "2024"; }},
      {"title Null", "title: Null\nstatus: inbox\n", [](Task& t) { t.title = "Null"; }},
      {"title True", "title: True\nstatus: inbox\n", [](Task& t) { t.title = "True"; }},
      {"title without value", "title:\nstatus: inbox\n", std::nullopt},
      {"empty quoted title", "title: \"\"\nstatus: inbox\n", [](Task& t) { t.title = ""; }},
      {"title nan is null", "title: .nan\nstatus: inbox\n", std::nullopt},
      {"tagged title", "title: !x t\nstatus: inbox\n", std::nullopt},
      {"unquoted wikilink", "title: t\nstatus: inbox\narea: [[Work]]\n", std::nullopt},
      {"quoted wikilink", "title: t\nstatus: inbox\narea: \"[[Work]]\"\n",
       [](Task& t) { t.area = "[[Work]]"; }},
      {"list where a text belongs", "title: t\nstatus: inbox\ndue: [2025-01-15]\n", std::nullopt},
      {"projects as one text", "title: t\nstatus: inbox\nprojects: '[[A]]'\n", std::nullopt},
      {"empty projects", "title: t\nstatus: inbox\nprojects: []\n", same},
      {"two projects keep the first", "title: t\nstatus: inbox\nprojects: ['[[A]]', '[[B]]']\n",
       [](Task& t) { t.project = "[[A]]"; }},
      {"null inside projects", "title: t\nstatus: inbox\nprojects: ['[[A]]', ~]\n", std::nullopt},
      {"null projects", "title: t\nstatus: inbox\nprojects: ~\n", same},
      {"plain date", "title: t\nstatus: inbox\ndue: 2025-01-15\n",
       [](Task& t) { t.due = "2025-01-15"; }},
      {"eight-digit date is a number", "title: t\nstatus: inbox\ndue: 20250115\n", std::nullopt},
      {"boolean date", "title: t\nstatus: inbox\ndue: true\n", std::nullopt},
      {"infinite date is absent", "title: t\nstatus: inbox\ndue: inf\n", same},
      {"empty date is absent", "title: t\nstatus: inbox\ndue:\n", same},
      {"empty quoted date stays", "title: t\nstatus: inbox\ndue: ''\n",
       [](Task& t) { t.due = ""; }},
      {"unknown keys of any shape",
       "title: t\ntags: [a, b]\nmeta: {x: [1, {y: 2}]}\nstatus: inbox\n", same},
      {"repeated due", "title: t\nstatus: inbox\ndue: 2025-01-01\ndue: 2025-01-02\n", std::nullopt},
      {"repeated key in an unknown nested mapping", "title: t\nstatus: inbox\nm: {a: 1, a: 2}\n",
       std::nullopt},
      {"keys are case-sensitive", "Title: t\ntitle: t\nStatus: done\nstatus: inbox\n", same},
      {"not a mapping", "just words\n", std::nullopt},
      {"malformed yaml", "title: 'unclosed\nstatus: inbox\n", std::nullopt},
      {"comments only", "# nothing\n", std::nullopt},
      {"positional form", "[t, done, ~, ~, ~, ~, ~, ~, ~, ['[[P]]']]\n",
       [](Task& t) {
         // A list can stand in for the mapping if it has exactly ten entries in field order:
         // title, status, seven nulls here, then the projects list. The two rows after this one
         // have nine and eleven entries and must fail.
         t.status = TaskStatus::Done;
         t.project = "[[P]]";
       }},
      {"positional form too short", "[t, done, ~, ~, ~, ~, ~, ~, ~]\n", std::nullopt},
      {"positional form too long", "[t, done, ~, ~, ~, ~, ~, ~, ~, ~, ~]\n", std::nullopt},
      {"later document ignored", "title: t\nstatus: inbox\n--- !other\n[1]\n", same},
      {"malformed later document", "title: t\nstatus: inbox\n--- !other\n[\n", std::nullopt},
  };
  // An ASSERT returns from the whole test, so the first row with the wrong outcome ends the table.
  // The trace puts the row's name in the failure message.
  for (const TaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto task = parse_task_text(front(c.yaml), kPath);
    if (!c.expect) {
      ASSERT_FALSE(task.has_value());
      EXPECT_TRUE(is_frontmatter_error(task.error())) << vault_error_debug(task.error());
      continue;
    }
    ASSERT_TRUE(task.has_value()) << vault_error_debug(task.error());
    // The status is not set here, so rows that leave it alone rely on a new Task starting as
    // inbox. The body stays at its default too, since these texts end at the closing dashes.
    Task expected;
    expected.id = entity_id_from_path(kPath);
    expected.path = kPath;
    expected.title = "t";
    (*c.expect)(expected);
    // Comparing the JSON forms makes a mismatch print readable field names and values.
    EXPECT_EQ(task_to_json(*task), task_to_json(expected));
  }
}

// What follows the first document of a front matter: the reader reads the whole stream, so a
// file it lists is one the writer can update, and content it would drop makes it unreadable.
TEST(ParseTask, TextAfterTheFirstDocument) {
  struct Case {
    std::string yaml;
    bool reads;  // as the task titled "a"; the writer takes exactly one document either way
  };
  // The rejected rows have leftovers after a complete first document: more keys, a stray bracket,
  // junk after the end marker, a repeated key or an undefined alias. The accepted rows are
  // followed by a well-formed document, which is read and dropped even when its tag is unknown.
  const std::vector<Case> cases = {
      {"{title: a, status: inbox}\ntitle: b\n", false},
      {"{title: a, status: inbox} ]\n", false},
      {"title: a\nstatus: inbox\n...\njunk\n", false},
      {"title: a\nstatus: inbox\n--- {title: b, title: c}\n", false},
      {"title: a\nstatus: inbox\n--- *nope\n", false},
      {"title: a\nstatus: inbox\n--- {title: b}\n", true},
      {"title: a\nstatus: inbox\n--- !other\n[1, 2]\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    const std::string text = front(c.yaml);
    auto task = parse_task_text(text, kPath);
    if (c.reads) {
      ASSERT_TRUE(task.has_value()) << vault_error_debug(task.error());
      EXPECT_EQ(task->title, "a");
    } else {
      ASSERT_FALSE(task.has_value());
      EXPECT_TRUE(is_frontmatter_error(task.error())) << vault_error_debug(task.error());
    }
    // Runs for the rows the reader accepts as well: "--- {title: b}" gives a task titled "a"
    // above, yet here the second document is a ParseError.
    auto document = parse_frontmatter(text);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error().kind(), VaultError::Kind::ParseError);
  }
}

// Covers where the front matter starts and ends, and how the remaining text is tidied into the
// body.
TEST(ParseTask, BodiesAndSplitting) {
  struct Case {
    std::string text;
    std::optional<std::string> body;  // nothing: unreadable
  };
  // The opening dashes must be the very first bytes, so a BOM, a blank line or a leading space
  // makes the text unreadable. Either delimiter may have trailing blanks, but an indented one or
  // one of four dashes does not close the front matter. The first closing delimiter wins, and
  // later ones are body text. Blank lines around the body go and CRLF becomes LF, so "\n\nHello\n"
  // gives "Hello". The s suffix keeps the bytes after an embedded NUL, where a plain literal would
  // be cut short.
  const std::vector<Case> cases = {
      {"---\ntitle: t\nstatus: inbox\n---", ""},
      {"---\ntitle: t\nstatus: inbox\n---\n\n\nHello\n", "Hello"},
      {"---\r\ntitle: t\r\nstatus: inbox\r\n---\r\nOne\r\nTwo\r\n", "One\nTwo"},
      {"---  \ntitle: t\nstatus: inbox\n---\t\nB", "B"},
      {"---\ntitle: t\nstatus: inbox\n---\nA\n---\ntitle: u\n---\n", "A\n---\ntitle: u\n---"},
      {"\xEF\xBB\xBF---\ntitle: t\nstatus: inbox\n---\n", std::nullopt},
      {"\n---\ntitle: t\nstatus: inbox\n---\n", std::nullopt},
      {" ---\ntitle: t\nstatus: inbox\n---\n", std::nullopt},
      {"---\ntitle: t\nstatus: inbox\n", std::nullopt},
      {"---\n---\n", std::nullopt},
      {"---", std::nullopt},
      {"", std::nullopt},
      {"---\ntitle: t\nstatus: inbox\n ---\n", std::nullopt},
      {"---\ntitle: t\nstatus: inbox\n----\n", std::nullopt},
      {"---\ntitle: t\nstatus: inbox\n---\nnul\0byte"s, "nul\0byte"s},
      {"---\ntitle: \"a\0b\"\nstatus: inbox\n---\n"s, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto task = parse_task_text(c.text, kPath);
    if (!c.body) {
      ASSERT_FALSE(task.has_value());
      EXPECT_TRUE(is_frontmatter_error(task.error()));
      continue;
    }
    ASSERT_TRUE(task.has_value()) << vault_error_debug(task.error());
    EXPECT_EQ(task->body, *c.body);
  }
}

// The front matter is valid and the bad bytes sit in the body, so the encoding of the whole text
// counts, and the result is a ReadError, not a front matter error. The samples are a byte UTF-8
// never uses, an overlong form, a surrogate, a code point above U+10FFFF and a sequence cut short.
TEST(ParseTask, InvalidUtf8TextIsAReadError) {
  for (std::string bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    auto task = parse_task_text(front("title: t\nstatus: inbox\n") + bad, kPath);
    ASSERT_FALSE(task.has_value());
    ASSERT_NE(task.error().get_if<VaultError::ReadError>(), nullptr);
    EXPECT_EQ(task.error().get_if<VaultError::ReadError>()->path, kPath);
  }
  // The counterpart: well-formed sequences of two, three and four bytes must be accepted.
  EXPECT_TRUE(parse_task_text(
      front("title: \"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\"\nstatus: inbox\n"), kPath));
}

TEST(ParseProject, Table) {
  struct Case {
    std::string name;
    std::string yaml;
    std::optional<std::string> json;  // of the record without id, path and body
  };
  // An absent blocked-by is null while an empty list stays an empty list, unlike a task's
  // projects, where both give the same record. All entries of blocked-by are kept in their written
  // order. The status may be left out or null here, though a task requires one, and a task status
  // such as inbox is refused.
  const std::vector<Case> cases = {
      {"no status", "title: P\n",
       R"({"title":"P","status":null,"area":null,"startDate":null,"endDate":null,"description":null,"blockedBy":null})"},
      {"paused, every field",
       "title: P\nstatus: paused\narea: '[[Work]]'\nstart-date: 2025-01-01\nend-date: soon\n"
       "description: Short\nblocked-by: ['[[B]]', '[[A]]']\n",
       R"({"title":"P","status":"paused","area":"[[Work]]","startDate":"2025-01-01","endDate":"soon","description":"Short","blockedBy":["[[B]]","[[A]]"]})"},
      {"planning reads", "title: P\nstatus: planning\n",
       R"({"title":"P","status":"planning","area":null,"startDate":null,"endDate":null,"description":null,"blockedBy":null})"},
      {"empty blocked-by", "title: P\nblocked-by: []\n",
       R"({"title":"P","status":null,"area":null,"startDate":null,"endDate":null,"description":null,"blockedBy":[]})"},
      {"null status", "title: P\nstatus:\n",
       R"({"title":"P","status":null,"area":null,"startDate":null,"endDate":null,"description":null,"blockedBy":null})"},
      {"task status", "title: P\nstatus: inbox\n", std::nullopt},
      {"blocked-by text", "title: P\nblocked-by: '[[B]]'\n", std::nullopt},
      {"blocked-by number element", "title: P\nblocked-by: [1]\n", std::nullopt},
      {"missing title", "status: done\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto project = parse_project_text(front(c.yaml) + "Body\n", "/vault/projects/p.md");
    if (!c.json) {
      ASSERT_FALSE(project.has_value());
      EXPECT_TRUE(is_frontmatter_error(project.error(), "/vault/projects/p.md"));
      continue;
    }
    ASSERT_TRUE(project.has_value()) << vault_error_debug(project.error());
    // The ordered JSON type keeps insertion order, so the dump compared below pins the order of
    // the keys as well as their values.
    nlohmann::ordered_json json = project_to_json(*project);
    EXPECT_EQ(json["id"], entity_id_from_path("/vault/projects/p.md"));
    EXPECT_EQ(json["body"], "Body");
    // The fields that do not come from the front matter are removed, so the rows need not repeat
    // them.
    json.erase("id");
    json.erase("path");
    json.erase("body");
    EXPECT_EQ(json.dump(), *c.json);
  }
}

TEST(ParseArea, Table) {
  struct Case {
    std::string yaml;
    std::optional<std::string> json;
  };
  // The YAML key is type, though the JSON calls it areaType. Writing areaType in the YAML
  // therefore counts as an unknown key and leaves the field null.
  const std::vector<Case> cases = {
      {"title: Work\ntype: client\nstatus: archived\ndescription: d\n",
       R"({"title":"Work","status":"archived","areaType":"client","description":"d"})"},
      {"title: Home\n", R"({"title":"Home","status":null,"areaType":null,"description":null})"},
      {"title: Home\nstatus: hidden\n", std::nullopt},
      {"title: Home\nareaType: client\n",
       R"({"title":"Home","status":null,"areaType":null,"description":null})"},
      {"title: Home\ntype: 5\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaml);
    auto area = parse_area_text(front(c.yaml), "/vault/areas/a.md");
    if (!c.json) {
      ASSERT_FALSE(area.has_value());
      EXPECT_TRUE(is_frontmatter_error(area.error(), "/vault/areas/a.md"));
      continue;
    }
    ASSERT_TRUE(area.has_value()) << vault_error_debug(area.error());
    nlohmann::ordered_json json = area_to_json(*area);
    json.erase("id");
    json.erase("path");
    json.erase("body");
    EXPECT_EQ(json.dump(), *c.json);
  }
}

TEST(RecordReader, ErrorTextsSayWhatFailed) {
  // Returns the reader's message, or "ok" if the record was read. EXPECT is used because ASSERT
  // does not compile in a function that returns a value. As the lambda carries on after a failure,
  // the fallback below avoids dereferencing a missing result or a missing document.
  auto message = [](std::string_view yaml) {
    auto value = yaml::parse_first_document(yaml);
    EXPECT_TRUE(value.has_value());
    auto record = read_task_frontmatter(value && *value ? **value : yaml::Value());
    return record ? std::string("ok") : record.error();
  };
  EXPECT_EQ(message("title: t\n"), "missing field `status`");
  EXPECT_EQ(message("status: done\n"), "missing field `title`");
  EXPECT_EQ(message("words\n"), "invalid type: string, expected struct TaskFrontmatter");
  EXPECT_EQ(message("~\n"), "invalid type: null, expected struct TaskFrontmatter");
  // A list is judged by its length before anything else is reported: two entries against ten gives
  // this text, not a complaint about a missing field.
  EXPECT_EQ(message("[t, done]\n"),
            "invalid length 2, expected struct TaskFrontmatter with 10 elements");
  EXPECT_EQ(message("title: t\nstatus: Ready\n"),
            "unknown variant `Ready`, expected one of `inbox`, `icebox`, `ready`, "
            "`in-progress`, `blocked`, `dropped`, `done`");
  EXPECT_EQ(message("title: 2024\nstatus: done\n"), "invalid type: integer, expected a string");
  // Built directly as a value, without going through the YAML parser. The seven elements match the
  // seven front matter fields in the project JSON above.
  auto project = read_project_frontmatter(yaml::Value(yaml::Sequence{}));
  EXPECT_EQ(project.error(),
            "invalid length 0, expected struct ProjectFrontmatter with 7 elements");
  auto area = read_area_frontmatter(yaml::Value(true));
  EXPECT_EQ(area.error(), "invalid type: boolean, expected struct AreaFrontmatter");
}

// Gives each test its own directory, created before it runs and removed with everything in it
// afterwards.
class ReaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart, and the test name keeps the tests of one run
    // apart.
    dir_ = std::filesystem::temp_directory_path() /
           ("quorla-reader-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Binary mode puts CRLF, BOM and invalid bytes on disk unchanged. The stream is a temporary, so
  // it is flushed and closed at the end of its statement, before the path is returned and read.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(ReaderFiles, ReadsEachKindFromDisk) {
  std::string task_path = write("t.md", front("title: T\nstatus: ready\n") + "\nBody\n");
  auto task = parse_task_file(task_path);
  ASSERT_TRUE(task.has_value()) << vault_error_debug(task.error());
  EXPECT_EQ(task->path, task_path);
  EXPECT_EQ(task->id, entity_id_from_path(task_path));
  EXPECT_EQ(task->status, TaskStatus::Ready);
  EXPECT_EQ(task->body, "Body");
  // Reading the unchanged file again must give an equal result, id included.
  EXPECT_EQ(parse_task_file(task_path), task);

  std::string project_path = write("p.md", front("title: P\nstatus: done\n"));
  EXPECT_EQ(parse_project_file(project_path).value().status, ProjectStatus::Done);
  std::string area_path = write("a.md", front("title: A\ntype: life-area\n"));
  EXPECT_EQ(parse_area_file(area_path).value().area_type, "life-area");

  // Another spelling of the same file is another id.
  std::string doubled = (dir_ / "").string() + "/t.md";
  // Appending an empty name leaves a trailing slash, so this path has "//t.md" where the first had
  // "/t.md". The system opens the same file, but the path is kept as spelled and the id follows
  // the spelling.
  auto again = parse_task_file(doubled);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->path, doubled);
  EXPECT_NE(again->id, task->id);
}

TEST_F(ReaderFiles, FailuresCarryThePathAsGiven) {
  std::string missing = (dir_ / "gone.md").string();
  EXPECT_EQ(parse_task_file(missing).error(), file_not_found_error(missing));
  EXPECT_EQ(parse_area_file(missing).error(), file_not_found_error(missing));

  // The .md ending makes the directory look like a record by name, so the failure has to come from
  // reading it. The message expected below is the system's own text for that case.
  std::string directory = (dir_ / "folder.md").string();
  std::filesystem::create_directory(directory);
  auto error = parse_project_file(directory).error();
  ASSERT_NE(error.get_if<VaultError::ReadError>(), nullptr);
  EXPECT_EQ(error.get_if<VaultError::ReadError>()->path, directory);
  EXPECT_EQ(error.get_if<VaultError::ReadError>()->message, "Is a directory");

  // The same encoding rule as for text, now through a file: the byte before the newline starts a
  // sequence that is never completed.
  std::string bad = write("bad.md", front("title: T\nstatus: ready\n") + "caf\xe9\n");
  error = parse_task_file(bad).error();
  ASSERT_NE(error.get_if<VaultError::ReadError>(), nullptr) << vault_error_debug(error);

  // The explicit length of 4 keeps the leading NUL. A C string would end at "x", so the path must
  // be refused, and the error must still hold the full name with the part after the NUL.
  std::string with_nul = (dir_ / "x").string() + std::string("\0.md", 4);
  error = parse_task_file(with_nul).error();
  ASSERT_NE(error.get_if<VaultError::ReadError>(), nullptr);
  EXPECT_EQ(error.get_if<VaultError::ReadError>()->path, with_nul);

  // This file can be read, so it gives a front matter error where the cases above give read
  // errors.
  std::string unparsable = write("u.md", "no front matter\n");
  EXPECT_EQ(parse_task_file(unparsable).error(), frontmatter_parse_error(unparsable));
}

// One scratch through files of every outcome, larger and smaller than the one before, with and
// without CRLF and a BOM: each answers as it does with no scratch.
TEST_F(ReaderFiles, AReusedScratchReadsEachFileAsANewReaderDoes) {
  // Long enough that leftovers in the scratch would show up when the much shorter files are read
  // next.
  const std::string long_body(100'000, 'b');
  const std::vector<std::string> paths = {
      write("big.md", front("title: Big\nstatus: ready\n") + long_body + "\n"),
      write("small.md", front("title: S\nstatus: done\n") + "x"),
      write("crlf.md", "---\r\ntitle: C\r\nstatus: ready\r\n---\r\nline\r\n"),
      write("bom.md", "\xEF\xBB\xBF" + front("title: B\nstatus: ready\n")),
      write("bad.md", front("title: T\nstatus: ready\n") + "caf\xe9\n"),
      write("broken.md", front("title: [unclosed\nstatus: ready\n")),
      write("tagged.md", front("%TAG !e! tag:e.com,2000:\n---\ntitle: !e!x T\n")),
      write("empty.md", ""),
      (dir_ / "gone.md").string(),
      write("last.md", front("title: L\nstatus: ready\n")),
  };
  ReadScratch scratch;
  // The second round reads the big file right after the last small one, so the scratch also has to
  // grow again after use, and the first file gets a predecessor too.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& path : paths) {
      SCOPED_TRACE(path);
      // Compares whole results, errors included, with a read that gets no scratch. The three
      // record kinds share the scratch in turn, so state left by one kind must not reach the next.
      EXPECT_EQ(parse_task_file(path, scratch), parse_task_file(path));
      EXPECT_EQ(parse_project_file(path, scratch), parse_project_file(path));
      EXPECT_EQ(parse_area_file(path, scratch), parse_area_file(path));
    }
  }
  // Equality alone would also hold if both reads failed the same way, so this confirms that the
  // long body really arrives: 100,000 bytes, without the final newline.
  EXPECT_EQ(parse_task_file(paths.front(), scratch).value().body.size(), long_body.size());
}

// Opening a pipe for reading normally blocks until something opens it for writing. Nothing does so
// here, so a reader that simply opened the path would hang instead of failing.
TEST_F(ReaderFiles, PipeIsRefusedWithoutWaitingForAWriter) {
  std::string fifo = (dir_ / "pipe.md").string();
  // Mode 0600 lets the owner read the pipe, so the refusal is not just a permission error.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto error = parse_task_file(fifo).error();
  ASSERT_NE(error.get_if<VaultError::ReadError>(), nullptr) << vault_error_debug(error);
}

}  // namespace
}  // namespace quorla::vault
