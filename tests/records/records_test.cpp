// The field-table machinery on a record of its own: what one table gives the writers and the
// reader, and the few rules in which the readers' dialects differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_ascii.h"
#include "src/records/json.h"
#include "src/records/json_text.h"

namespace quorla::records_test {

enum class Shade : std::uint8_t { Light, Deep };

// Covers the cases the table machinery tells apart: a required text, a text with a default, and
// optional texts, lists, booleans and enums.
struct Sample {
  std::string id;
  std::string name = "unnamed";
  std::optional<std::string> note;
  std::optional<std::vector<std::string>> tags;
  std::optional<bool> pinned;
  std::optional<Shade> shade;
  std::optional<std::string> lead;  // the first of a list of texts
  // Lets the reader tests compare a whole record at once, so a field filled by mistake also fails
  // them.
  bool operator==(const Sample&) const = default;
};

}  // namespace quorla::records_test

namespace quorla::records {

// The names stand in the order of the enumerators, Light = 0 with "light" and Deep = 1 with
// "deep". Reordering one without the other would swap their meaning.
template <>
struct EnumTraits<records_test::Shade> {
  static constexpr std::string_view name = "Shade";
  static constexpr std::string_view doc = "";
  static constexpr std::array<std::string_view, 2> names = {"light", "deep"};
};

template <>
struct RecordTraits<records_test::Sample> {
  using T = records_test::Sample;
  static constexpr std::string_view name = "Sample";
  static constexpr std::string_view doc = "";
  // The order here is the order of the written keys and also the position of each field when a
  // record is read from an array. Only id is required. The lead entry carries two keys, and JSON
  // goes by "lead", not "leads".
  static constexpr auto fields = std::tuple{
      field<&T::id>("id", "id", Need::required),
      field<&T::name>("name", "name"),
      field<&T::note>("note", "note"),
      field<&T::tags>("tags", "tags"),
      field<&T::pinned>("pinned", "pinned"),
      field<&T::shade>("shade", "shade"),
      entity_field<&T::lead>("lead", "lead", "leads", Need::optional, {}, Read::first_of_texts),
  };
};

}  // namespace quorla::records

namespace quorla::records_test {
namespace {

using nlohmann::json;

// Compares the direct text writer with dumping the record's JSON object, once with all fields set
// and once with just an id, then checks lists and the debug text.
TEST(RecordWriters, FollowTheTableAndAgreeWithTheEncoder) {
  Sample full{"s1",     "Ünïcode \"quoted\"\n",
              "a note", std::vector<std::string>{"x", "y"},
              true,     Shade::Deep,
              "first"};
  Sample bare{"s2"};
  for (const Sample& sample : {full, bare}) {
    std::string text;
    ASSERT_TRUE(records::append_json(text, sample));
    EXPECT_EQ(text, records::to_json(sample).dump(-1, ' ', /*ensure_ascii=*/true));
  }
  // Absent optionals are written as null rather than left out, and name shows its default.
  EXPECT_EQ(records::to_json(bare).dump(),
            R"({"id":"s2","name":"unnamed","note":null,"tags":null,"pinned":null,)"
            R"("shade":null,"lead":null})");
  // The list is parsed as ordered_json because plain json would sort the keys, and dumping it
  // again would then give a different text.
  std::string list;
  ASSERT_TRUE(records::append_json(list, std::vector<Sample>{full, bare}));
  EXPECT_EQ(list, nlohmann::ordered_json::parse(list).dump(-1, ' ', /*ensure_ascii=*/true));
  EXPECT_EQ(records::debug_text(bare),
            "Sample { id: \"s2\", name: \"unnamed\", note: None, tags: None, pinned: None, "
            "shade: None, lead: None }");

  // The byte 0xff occurs nowhere in UTF-8, so the writer has to report failure.
  std::string invalid;
  EXPECT_FALSE(records::append_json(invalid, Sample{"bad\xff"}));
}

// Answers reach the pages in ASCII only: the text writer and the pass over texts written by
// others both escape every character beyond ASCII, and a JSON reader gets the text back.
TEST(RecordWriters, WriteTextsInAsciiThatReadBackUnchanged) {
  using namespace std::string_literals;
  // The second text holds literal backslashes, which must be escaped once more and not taken for
  // finished escapes. The text with NUL needs the s suffix, since a conversion from const char*
  // would stop at the zero byte.
  const std::string texts[] = {
      "plain ASCII, with \"quotes\" and a \\ backslash",
      "already escaped: \\\" \\n \\u00e9",
      "caf\u00e9 \u00fcber, Latin-1",
      "\u041f\u0440\u0438\u0432\u0435\u0442, Cyrillic",
      "\u05e9\u05dc\u05d5\u05dd, Hebrew",
      "\u6771\u4eac \ud55c\uad6d\uc5b4, CJK",
      "rocket \U0001F680 and \U0001F9D1\u200D\U0001F680, beyond U+FFFF",
      "line\u2028and paragraph\u2029separators",
      "controls \x01\x1f\b\f\n\r\t, DEL \x7f, NUL \0."s,
      "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::string written;
    ASSERT_TRUE(records::append_json_string(written, text));
    EXPECT_EQ(written, json(text).dump(-1, ' ', /*ensure_ascii=*/true));
    // This dump leaves characters beyond ASCII as raw UTF-8, so the pass has real work to do; the
    // direct writer's text is ASCII from the start.
    const std::string passed = base::ascii_json(json(text).dump());
    for (const std::string& out : {written, passed}) {
      EXPECT_TRUE(base::is_ascii(out)) << out;
      EXPECT_EQ(json::parse(out).get<std::string>(), text) << out;
    }
  }
}

TEST(RecordReader, ReadsObjectsAndArraysByTheTable) {
  auto read = [](const char* text) { return records::read_json<Sample>(json::parse(text)); };
  // The input leaves out name, which keeps its default, and has an unknown nested "extra", which
  // is skipped whole.
  auto by_key = read(R"({"id": "a", "note": null, "tags": ["t"], "shade": "deep",
                        "leads": ["one", "two"], "extra": {"nested": [1, {"id": 5}]}})");
  ASSERT_TRUE(by_key) << by_key.error();
  EXPECT_EQ(*by_key, (Sample{"a", "unnamed", std::nullopt, std::vector<std::string>{"t"},
                             std::nullopt, Shade::Deep, std::nullopt}));
  // Read from JSON, the field goes by its JSON key: "leads" above was an unknown key.
  auto lead = read(R"({"id": "a", "lead": ["one", "two"], "shade": {"light": null}})");
  // Of the two texts only the first is kept, and an enum may also be given as a map from its
  // variant to null.
  ASSERT_TRUE(lead) << lead.error();
  EXPECT_EQ(lead->lead, "one");
  EXPECT_EQ(lead->shade, Shade::Light);

  // Elements follow the table: false lands in pinned and null in shade. An empty list stays an
  // empty list for tags, but for lead it has no first text and so reads as absent.
  auto by_position = read(R"(["b", "n", "x", [], false, null, []])");
  ASSERT_TRUE(by_position) << by_position.error();
  EXPECT_EQ(*by_position,
            (Sample{"b", "n", "x", std::vector<std::string>{}, false, std::nullopt, std::nullopt}));

  // Each input has a single fault, so the message is unambiguous. A default does not make a field
  // nullable: name may be missing, but null is refused. Faults inside a list name the offending
  // element, not the list.
  const struct {
    const char* json;
    const char* error;
  } refused[] = {
      {R"({})", "missing field `id`"},
      {R"({"id": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"id": "a", "name": null})", "invalid type: null, expected a string"},
      {R"({"id": "a", "tags": "t"})", "invalid type: string \"t\", expected a sequence"},
      {R"({"id": "a", "tags": ["t", 2]})", "invalid type: integer `2`, expected a string"},
      {R"({"id": "a", "tags": [["t"]]})", "invalid type: sequence, expected a string"},
      {R"({"id": "a", "pinned": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"id": "a", "shade": "dark"})",
       "unknown variant `dark`, expected one of `light`, `deep`"},
      {R"({"id": "a", "shade": {"deep": 1}})", "invalid type: map, expected enum Shade"},
      {R"({"id": "a", "lead": "one"})", "invalid type: string \"one\", expected a sequence"},
      {R"(["a"])", "invalid length 1, expected struct Sample with 7 elements"},
      {R"(1.5)", "invalid type: floating point `1.5`, expected struct Sample"},
  };
  for (const auto& c : refused) {
    auto sample = read(c.json);
    // Asserted before error() is called, because asking an expected that holds a value for its
    // error is undefined.
    ASSERT_FALSE(sample) << c.json;
    EXPECT_EQ(sample.error(), c.error) << c.json;
  }
}

TEST(RecordReader, DialectsDifferOnlyInTheirRules) {
  // The app's own files: null named in the expectations, repeated keys refused, positions given.
  EXPECT_EQ(records::read_json_text<Sample>(R"({"id": "a", "note": 3})").error(),
            "invalid type: integer `3`, expected a string or null at line 1, column 21");
  EXPECT_EQ(records::read_json_text<Sample>("{\"id\": \"a\",\n \"id\": \"b\"}").error(),
            "duplicate field `id` at line 2, column 5");
  // Two elements are enough here; the remaining fields keep their defaults.
  EXPECT_EQ(records::read_json_text<Sample>(R"(["a", "n"])").value().name, "n");
  // The record itself is complete at column 11, and the stray x at column 13 is what gets refused.
  // Only the start of the message is compared, leaving the rest of the parser's wording open.
  EXPECT_TRUE(records::read_json_text<Sample>(R"({"id": "a"} x)")
                  .error()
                  .starts_with("parse error at line 1, column 13: syntax error"));

  // Elsewhere a repeated key's last value wins.
  json repeated = json::array({"a", "n", nullptr, nullptr, nullptr, nullptr, nullptr});
  EXPECT_TRUE(records::read_json<Sample>(repeated));

  // Faults of a status map worded apart, as the front matter words them.
  constexpr records::Dialect kDetailed{.unit_variant_detail = true};
  // With the detail on, the reader looks inside the map and names the value 1; the default dialect
  // refuses the same input as a map.
  EXPECT_EQ(
      records::read_json<Sample>(json::parse(R"({"id": "a", "shade": {"deep": 1}})"), kDetailed)
          .error(),
      "invalid type: integer `1`, expected unit variant");
  // An empty map holds no variant whose value could be named, so the wording is that of the
  // default dialect.
  EXPECT_EQ(
      records::read_json<Sample>(json::parse(R"({"id": "a", "shade": {}})"), kDetailed).error(),
      "invalid type: map, expected enum Shade");
}

}  // namespace
}  // namespace quorla::records_test
