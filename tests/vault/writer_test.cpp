/*
 * Pins down the vault's Markdown writer by exact bytes and by reading its output back through the
 * parser. The text tests build a yaml::Mapping, serialize it, frame it with compose_markdown, and
 * compare the result with a literal or with what parse_frontmatter returns. The field and body
 * tests put a real file into a temporary directory, change it through update_frontmatter_fields or
 * rewrite_entity_file, and compare the whole file; a fixed clock makes the stamps predictable. The
 * atomic write tests provoke failures and use the directory listing to show that no temporary file
 * stays. Effective user, file size limit and signal handler belong to the process, so a test that
 * changes them puts them back before its assertions.
 */
#include "src/vault/writer.h"

#include "src/vault/body_frame.h"

#include "src/vault/reader.h"
#include "tests/vault/test_support.h"
#include "tests/vault/writer_support.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lists the direct entries, directories included, without descending. A leftover temporary file
// shows up as an extra name, so the tests need not know how such files are called.
std::vector<std::string> directory_names(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no particular order, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps the order of the list, which is the order the keys are written in. Duplicate keys are not
// detected here, and the parser rejects them, so a caller that reads the text back must pass
// distinct keys.
yaml::Mapping mapping_of(std::initializer_list<std::pair<std::string, yaml::Value>> entries) {
  yaml::Mapping mapping;
  for (const auto& [key, value] : entries) {
    mapping.push_back({yaml::Value(key), value});
  }
  return mapping;
}

// Uses EXPECT because a fatal ASSERT needs a function returning void. On failure the empty string
// comes back, so the caller's comparison runs without touching an absent value.
std::string serialize(const yaml::Mapping& mapping) {
  auto text = serialize_frontmatter(mapping);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

// Dereferences each key as a string without a check, so it is meant only for mappings whose keys
// are all strings.
std::vector<std::string> keys_of(const yaml::Mapping& mapping) {
  std::vector<std::string> keys;
  for (const auto& entry : mapping) {
    keys.push_back(*entry.key.as_string());
  }
  return keys;
}

TEST(Serialize, NewTaskFileIsByteForByte) {
  // The clock stands at kMorning, so both stamps are the literal 2024-01-15T10:30:00Z expected
  // below.
  std::string timestamp = now_timestamp(fixed_clock());
  yaml::Mapping task = mapping_of({
      {"title", "Buy milk"},
      {"status", "inbox"},
      {"created-at", timestamp},
      {"updated-at", timestamp},
      {"projects", yaml::Sequence{yaml::Value(to_wikilink("Groceries"))}},
      {"due", "2024-01-20"},
  });
  // Fixes the layout besides the values: list dashes stand at the indentation of their key, dates
  // and stamps stay plain, and the wikilink is quoted because a leading [ would open a flow list.
  // The empty body adds nothing after the closing line.
  EXPECT_EQ(compose_markdown(serialize(task), ""),
            "---\n"
            "title: Buy milk\n"
            "status: inbox\n"
            "created-at: 2024-01-15T10:30:00Z\n"
            "updated-at: 2024-01-15T10:30:00Z\n"
            "projects:\n"
            "- '[[Groceries]]'\n"
            "due: 2024-01-20\n"
            "---\n");
}

// How a text is written as a value that is not the last one of the front matter.
TEST(Serialize, QuotesTextsOnlyWhereTheyWouldReadBackAsSomethingElse) {
  // The member written holds what follows "k: ", without the line break that ends the entry; for
  // block scalars it includes the indented lines.
  struct Case {
    std::string text;
    std::string written;
  };
  // Plain style is kept where the text reads back as a string: "a#b" has no blank before the #,
  // and "yes" is no boolean here. Single quotes cover look-alikes of null, booleans and numbers as
  // well as YAML syntax, with inner single quotes doubled. Control characters and special breaks
  // need the escapes of double quotes. Multi-line texts use a block scalar whose sign tells the
  // final breaks: |- none, | one, |+ more. Blanks at the start or before a break, a carriage
  // return, or a text of breaks alone fall back to double quotes.
  const std::vector<Case> cases = {
      {"Buy milk", "Buy milk"},
      {"café 🎉 naïve", "café 🎉 naïve"},
      {"in-progress", "in-progress"},
      {"2024-01-20", "2024-01-20"},
      {"2024-01-15T10:30:00Z", "2024-01-15T10:30:00Z"},
      {"yes", "yes"},
      {"off", "off"},
      {"it's", "it's"},
      {"a#b", "a#b"},
      {"a:b", "a:b"},
      {"-item", "-item"},
      {"--x", "--x"},
      {"1_000", "1_000"},
      {"", "''"},
      {"~", "'~'"},
      {"null", "'null'"},
      {"Null", "'Null'"},
      {"NULL", "'NULL'"},
      {"true", "'true'"},
      {"True", "'True'"},
      {"TRUE", "'TRUE'"},
      {"false", "'false'"},
      {"False", "'False'"},
      {"42", "'42'"},
      {"-7", "'-7'"},
      {"+5", "'+5'"},
      {"0123", "'0123'"},
      {"0x1F", "'0x1F'"},
      {"0o17", "'0o17'"},
      {"0b101", "'0b101'"},
      {"99999999999999999999", "'99999999999999999999'"},
      {"1.5", "'1.5'"},
      {"1e5", "'1e5'"},
      {".5", "'.5'"},
      {".inf", "'.inf'"},
      {"-.inf", "'-.inf'"},
      {".nan", "'.nan'"},
      {"NaN", "'NaN'"},
      {"nan", "'nan'"},
      {"inf", "'inf'"},
      {"-Infinity", "'-Infinity'"},
      {"infinity", "'infinity'"},
      {"[[Work]]", "'[[Work]]'"},
      {"'quoted'", "'''quoted'''"},
      {"\"dq\"", "'\"dq\"'"},
      {"#tag", "'#tag'"},
      {"a #b", "'a #b'"},
      {"key: value", "'key: value'"},
      {"ends:", "'ends:'"},
      {"- item", "'- item'"},
      {"-", "'-'"},
      {"?", "'?'"},
      {"? x", "'? x'"},
      {": x", "': x'"},
      {"---", "'---'"},
      {"...", "'...'"},
      {"&anchor", "'&anchor'"},
      {"*alias", "'*alias'"},
      {"!tag", "'!tag'"},
      {"|", "'|'"},
      {">", "'>'"},
      {"%x", "'%x'"},
      {"@x", "'@x'"},
      {"`x`", "'`x`'"},
      {"{a}", "'{a}'"},
      {", x", "', x'"},
      {" lead", "' lead'"},
      {"trail ", "'trail '"},
      {"wide\u3000", "'wide\u3000'"},
      {"tab\there", "\"tab\\there\""},
      {"bell\x07", "\"bell\\a\""},
      {"cr\r", "\"cr\\r\""},
      {std::string("zero\0byte", 9), "\"zero\\0byte\""},
      {"del\x7F", "\"del\\x7F\""},
      {"nel\u0085", "\"nel\\N\""},
      {"line\u2028sep", "\"line\\Lsep\""},
      {"bom\uFEFF", "\"bom\\uFEFF\""},
      {"back\\slash \"q\"\t", "\"back\\\\slash \\\"q\\\"\\t\""},
      {"a\nb", "|-\n  a\n  b"},
      {"a\n", "|\n  a"},
      {"a\n\n", "|+\n  a\n"},
      {"a\n\nb", "|-\n  a\n\n  b"},
      {"\nb", "|-\n\n  b"},
      {"a \nb", "\"a \\nb\""},
      {"a\nb ", "\"a\\nb \""},
      {" a\nb", "\" a\\nb\""},
      {"\n", "\"\\n\""},
      {"a\r\nb", "\"a\\r\\nb\""},
  };
  for (const Case& c : cases) {
    // The second key keeps the tested value from being the last one, which is written differently.
    // For "a\n\n" the file holds "k: |+", "  a", an empty line and "z: end": the kept empty line
    // is the text's second break.
    std::string written = serialize(mapping_of({{"k", c.text}, {"z", "end"}}));
    EXPECT_EQ(written, "k: " + c.written + "\nz: end\n") << "text: " << c.text;
  }
}

// The style depends on the position: "a\n" is written with | when a key follows, but in double
// quotes when it ends the front matter, also as the last item of a list. "a\nb" has no final break
// to lose, so it stays a block scalar.
TEST(Serialize, LastValueKeepsItsTrailingLineBreaksInDoubleQuotes) {
  EXPECT_EQ(serialize(mapping_of({{"k", "a\n"}})), "k: \"a\\n\"\n");
  EXPECT_EQ(serialize(mapping_of({{"k", "a\n\n"}})), "k: \"a\\n\\n\"\n");
  EXPECT_EQ(serialize(mapping_of({{"k", "a\nb"}})), "k: |-\n  a\n  b\n");
  EXPECT_EQ(serialize(mapping_of({{"k", yaml::Sequence{yaml::Value("a\n")}}})), "k:\n- \"a\\n\"\n");
}

TEST(Serialize, ListsMappingsAndOtherValues) {
  yaml::Value tagged("x");
  tagged.set_tag("!custom");
  // The text "true" must be quoted while the boolean is not, the key "null" is quoted so that it
  // stays text, and 2.0 keeps its decimal so that it does not turn into an integer. A list inside
  // a list starts on the line after a lone dash.
  yaml::Mapping mapping = mapping_of({
      {"tags", yaml::Sequence{yaml::Value("a"), yaml::Value("true")}},
      {"empty-list", yaml::Sequence{}},
      {"empty-map", yaml::Mapping{}},
      {"nested", mapping_of({{"inner", "v"}, {"deep", mapping_of({{"x", 1}})}})},
      {"nested-list", yaml::Sequence{yaml::Value(yaml::Sequence{yaml::Value("a")})}},
      {"null", nullptr},
      {"flag", true},
      {"count", 3},
      {"ratio", 2.0},
      {"small", 0.25},
      {"infinite", std::numeric_limits<double>::infinity()},
      {"tagged", tagged},
      {"text", "multi\nline"},
  });
  EXPECT_EQ(serialize(mapping),
            "tags:\n"
            "- a\n"
            "- 'true'\n"
            "empty-list: []\n"
            "empty-map: {}\n"
            "nested:\n"
            "  inner: v\n"
            "  deep:\n"
            "    x: 1\n"
            "nested-list:\n"
            "-\n"
            "  - a\n"
            "'null': null\n"
            "flag: true\n"
            "count: 3\n"
            "ratio: 2.0\n"
            "small: 0.25\n"
            "infinite: .inf\n"
            "tagged: !custom x\n"
            "text: |-\n"
            "  multi\n"
            "  line\n");
  // Block style cannot express a mapping without entries, so the flow form is written even at the
  // top level.
  EXPECT_EQ(serialize({}), "{}\n");
}

// The byte 0xFF occurs in no valid UTF-8 sequence. The writer has to report it as an error value
// instead of returning text that a YAML reader would refuse.
TEST(Serialize, InvalidUtf8IsAnInternalError) {
  auto result = serialize_frontmatter(mapping_of({{"title", "bad \xff byte"}}));
  ASSERT_FALSE(result.has_value());
  // get_if gives a null pointer when the error is of another kind, so the pointer is checked
  // before the message is read.
  const auto* internal = result.error().get_if<VaultError::Internal>();
  ASSERT_NE(internal, nullptr);
  EXPECT_TRUE(internal->message.starts_with("Failed to serialize YAML: "));
}

// Every text must come back unchanged through the splitter and the reader, wherever it sits.
void expect_reads_back(const yaml::Mapping& written, const std::string& text) {
  // The fatal assertions leave only this helper, not the calling test, so the remaining texts are
  // still tried after one fails.
  auto yaml_text = serialize_frontmatter(written);
  ASSERT_TRUE(yaml_text.has_value()) << text;
  std::string file = compose_markdown(*yaml_text, "");
  auto read = parse_frontmatter(file);
  ASSERT_TRUE(read.has_value()) << "text: [" << text << "]\nfile:\n" << file;
  // The whole mapping is compared, so a changed key, order or value type fails as well as a
  // changed text.
  EXPECT_EQ(read->frontmatter, written) << "text: [" << text << "]\nfile:\n" << file;
  // Reads the same file a second time as a task. For this the mapping needs a title equal to the
  // text argument, and the callers also give it a status.
  auto task = parse_task_text(file, "/v/t.md");
  ASSERT_TRUE(task.has_value()) << "text: [" << text << "]\nfile:\n" << file;
  EXPECT_EQ(task->title, text);
}

// Every text must come back unchanged through the splitter and the reader, wherever it sits: as
// the title, as a key, inside nested lists and mappings, and as the very last value.
void expect_round_trip(const std::string& text) {
  yaml::Mapping nested = mapping_of({{"k", text}, {"deeper", mapping_of({{"x", text}})}});
  // The text becomes a key beside "k" and "deeper", so those two are left out: a repeated key
  // would make the parser reject the file for a reason unrelated to the text.
  if (text != "k" && text != "deeper") {
    nested.push_back({yaml::Value(text), yaml::Value("as nested key")});
  }
  // Places the text as an item, as an item one list deeper, as a mapping value and as a key. The
  // suffix "-" makes the second key differ from the first: the text "~" gives the keys "~" and
  // "~-".
  yaml::Value list(yaml::Sequence{yaml::Value(text), yaml::Value(yaml::Sequence{yaml::Value(text)}),
                                  yaml::Value(mapping_of({{"item", text}})),
                                  yaml::Value(mapping_of({{text, "v"}, {text + "-", text}}))});
  yaml::Mapping written = mapping_of(
      {{"title", text}, {"status", "inbox"}, {"list", list}, {"nested", nested}, {"last", text}});
  // Same guard against a repeated key at the top level. Position 2 lies just after title and
  // status, so the text as a key is followed by further entries.
  if (text != "title" && text != "status" && text != "list" && text != "nested" && text != "last") {
    written.insert(written.begin() + 2, {yaml::Value(text), yaml::Value("as key")});
  }
  expect_reads_back(written, text);
  // The last value nested deep in a list and in a mapping.
  written.back() = {yaml::Value("last"), list};
  // The list ends in a mapping whose last value is the text, so here the text closes the whole
  // front matter from several levels down, where final line breaks need the special form.
  expect_reads_back(written, text);
  written.back() = {yaml::Value("last"), yaml::Value(nested)};
  expect_reads_back(written, text);
}

// Covers values that are not plain text: the number, boolean or null must keep its type, and the
// tagged entries go through the same comparison. NaN is missing from the numbers because it is
// unequal to itself. The title "T" is there because expect_reads_back compares the task's title
// with its second argument.
TEST(Serialize, OtherValuesReadBackUnchanged) {
  yaml::Value tagged("5");
  tagged.set_tag("!custom");
  yaml::Value global_tag("xyz");
  global_tag.set_tag("tag:yaml.org,2002:binary");
  yaml::Mapping written = mapping_of({
      {"title", "T"},
      {"status", "inbox"},
      {"numbers",
       yaml::Sequence{yaml::Value(0), yaml::Value(-12), yaml::Value(1.5), yaml::Value(2.0),
                      yaml::Value(1e20), yaml::Value(-0.0), yaml::Value(1e-7),
                      yaml::Value(std::numeric_limits<double>::infinity()),
                      yaml::Value(-std::numeric_limits<double>::infinity())}},
      {"flags", yaml::Sequence{yaml::Value(true), yaml::Value(false), yaml::Value(nullptr)}},
      {"tagged", tagged},
      {"global", global_tag},
      {"empty", yaml::Sequence{yaml::Value(yaml::Sequence{}), yaml::Value(yaml::Mapping{})}},
  });
  expect_reads_back(written, "T");
}

TEST(Serialize, AwkwardTextsReadBackUnchanged) {
  // Each text is also used as a key, which is harder than a value: keys with line breaks, and
  // those longer than the 1024 characters YAML allows for a simple key, must survive too. The zero
  // byte is built with a count and a character, since a literal would end at it.
  const std::vector<std::string> texts = {
      "",
      "~",
      "null",
      "Null",
      "NULL",
      "true",
      "True",
      "FALSE",
      "yes",
      "NaN",
      "nan",
      "-nan",
      "inf",
      "-inf",
      "+inf",
      "infinity",
      "Infinity",
      ".inf",
      ".NaN",
      "0x1F",
      "0x",
      "0o17",
      "0b101",
      "+5",
      "-0",
      "0123",
      "1e5",
      "1E-5",
      "1.",
      ".5",
      "1_000",
      "12:30",
      "2024-01-20",
      "[[Work]]",
      "[[a]] and [[b]]",
      "'",
      "''",
      "\"",
      "\\",
      "\\n",
      "#",
      "a #b",
      "a: b",
      "a:",
      ":",
      "-",
      "- a",
      "--",
      "---",
      "--- a",
      "...",
      "?",
      "? a",
      "|",
      ">",
      "!",
      "!!str",
      "&a",
      "*a",
      "%",
      "@",
      "`",
      "{",
      "}",
      "[",
      "]",
      ",",
      " ",
      "  ",
      " a",
      "a ",
      "\t",
      "a\tb",
      "\r",
      "\r\n",
      "\n",
      "\n\n",
      "a\n",
      "a\n\n",
      "\na",
      "a\nb",
      "a\n\nb\n",
      " a\nb",
      "a \nb",
      "a\n b",
      "# a\nb",
      "a\n---\nb",
      "a\n...\n",
      "\x01\x02",
      "\x7F",
      "\u0085",
      "\u00A0",
      "a\u00A0",
      "\u00A0a",
      "\u2028",
      "\u2029",
      "\uFEFF",
      "\uFEFFa",
      "\uFFFD",
      "\U0001F389",
      "é",
      "日本語",
      "a\u3000",
      "\u3000",
      std::string(1, '\0'),
      std::string(2000, 'k'),
      std::string(10000, 'x'),
      "line\n" + std::string(5000, 'y') + "\n",
  };
  for (const std::string& text : texts) {
    expect_round_trip(text);
  }
}

TEST(Serialize, RandomTextsReadBackUnchanged) {
  // The pieces are chosen to form YAML syntax when joined: "-" and " " make a list dash, ":" and "
  // " a key separator, "0x" and "1" a number, "\r" and "\n" one line ending.
  const std::vector<std::string> pieces = {
      "a",  "Z",   "0",   "1",      "x",      "e",      ".",      "+",    "-",    " ",    "  ",
      "\n", "\t",  "\r",  "'",      "\"",     "\\",     ":",      "#",    "?",    "[",    "]",
      "{",  "}",   ",",   "&",      "*",      "!",      "|",      ">",    "%",    "@",    "`",
      "~",  "é",   "🎉",   "\u2028", "\u0085", "\uFEFF", "\u00A0", "\x01", "\x7F", "null", "true",
      "0x", "inf", "nan", "---",    "...",    "[[",     "]]",
  };
  // The fixed seed makes a failure repeatable. The distributions are not specified exactly by the
  // standard, so another standard library may draw other texts from the same seed.
  std::mt19937 random(20240115);
  // Both bounds are inclusive, hence size() - 1; size() itself would index past the end.
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 10);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      text += pieces[piece(random)];
    }
    // Each text is written and read in three arrangements, so the loop checks 9000 files. A length
    // of 0 gives the empty text, which is a case of its own.
    expect_round_trip(text);
  }
}

// Front matters as other tools and hand edits leave them: the writer's block form of each reads
// back as the same mapping and is stable when written again.
TEST(Serialize, FrontMattersOfOtherToolsAreRewrittenStably) {
  // Each input uses forms the writer does not choose itself, such as flow collections, anchors,
  // folded scalars, explicit keys, or a block scalar with an indentation number. They are read
  // into values first, so only the values have to survive, not the notation or the comments.
  const std::vector<std::string> files = {
      "---\ntitle: \"Quoted \\\"title\\\"\"\nstatus: ready # comment\n---\n",
      "---\ntags: [a, 'b c', \"d: e\", [nested]]\nmeta: {x: 1, y: [2, 3], z: {w: null}}\n---\n",
      "---\nbase: &anchor {k: v}\ncopy: *anchor\n---\n",
      "---\nnote: >\n  folded\n  text\n\n  para\nkeep: |+\n  kept\n\nlast: x\n---\n",
      "---\nindented: |2\n    two extra\n  base\nstrip: |-\n  s\n---\n",
      "---\n? complex key\n: value\n'quoted key': 1\n\"\\ttab key\": 2\n---\n",
      "---\nnumbers: [0x1F, 0o17, +5, -3, 1.5e3, .inf, -.inf, .nan, 007]\n---\n",
      "---\nwords: [yes, no, on, off, True, NULL, ~, '', null]\n---\n",
      "---\ncustom: !thing {a: 1}\nseq: !list [1]\nbinary: !!binary aGk=\nstr: !!str 5\n---\n",
      "---\nlist:\n  - a\n  -\n    - b\n  - k: v\n    k2: [w]\n---\n",
      "---\nempty:\nblank: ''\ntilde: ~\n---\n",
      "---\nunicode: \"caf\\u00e9 \\U0001F389 \\x85 \\u2028\"\nwide: \"\\u3000x\\u3000\"\n---\n",
      "---\nmulti: \"line one\\nline two \\n\\n\"\nend: \"trailing\\n\"\n---\n",
      "---\nlong: word word\n  continued\n\n  after blank\n---\n",
  };
  for (const std::string& file : files) {
    auto document = parse_frontmatter(file);
    ASSERT_TRUE(document.has_value()) << file << vault_error_display(document.error());
    auto first = serialize_frontmatter(document->frontmatter);
    ASSERT_TRUE(first.has_value()) << file;
    auto again = parse_frontmatter(compose_markdown(*first, ""));
    ASSERT_TRUE(again.has_value()) << file << "\nrewritten:\n" << *first;
    // The first rewrite may look quite different from the input. From then on nothing may change:
    // reading that output and writing it again has to give the same bytes, so repeated saves do
    // not keep altering a file.
    auto second = serialize_frontmatter(again->frontmatter);
    ASSERT_TRUE(second.has_value()) << file;
    EXPECT_EQ(*second, *first) << file;
    // NaN never equals itself, so the mappings cannot be compared for the input that holds .nan.
    // Its text is still compared above, where ".nan" equals ".nan".
    bool has_nan = file.find(".nan") != std::string::npos;
    if (!has_nan) {
      EXPECT_EQ(again->frontmatter, document->frontmatter) << file << "\nrewritten:\n" << *first;
    }
  }
}

TEST(Mapping, SetReplacesInPlaceOrAppendsAndRemoveMovesTheLastKey) {
  yaml::Mapping mapping = mapping_of({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}});
  // "b" exists, so its value changes at index 1 and the order stays; "e" is new and goes to the
  // end.
  frontmatter_set(mapping, "b", yaml::Value("two"));
  frontmatter_set(mapping, "e", yaml::Value("5"));
  EXPECT_EQ(keys_of(mapping), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  EXPECT_EQ(*mapping[1].value.as_string(), "two");

  // Removal fills the gap with the last entry instead of shifting the rest: a b c d e without b
  // becomes a e c d. Removing d, by then the last, moves nothing and leaves a e c. An index taken
  // before a removal may therefore point to another key afterwards.
  EXPECT_TRUE(frontmatter_remove(mapping, "b"));
  EXPECT_EQ(keys_of(mapping), (std::vector<std::string>{"a", "e", "c", "d"}));
  EXPECT_TRUE(frontmatter_remove(mapping, "d"));
  EXPECT_EQ(keys_of(mapping), (std::vector<std::string>{"a", "e", "c"}));
  // A key that is not there is reported by false and leaves the mapping as it was.
  EXPECT_FALSE(frontmatter_remove(mapping, "missing"));
  EXPECT_EQ(keys_of(mapping), (std::vector<std::string>{"a", "e", "c"}));
}

TEST(ParseFrontmatter, SplitsMappingAndBody) {
  // The body is given in the reader's form: the two empty lines at its start and the one final
  // line ending are dropped, and \r\n becomes \n, so "\n\nHello\r\nWorld\n" reads as
  // "Hello\nWorld". The body tests further down rely on this form.
  auto document = parse_frontmatter("---\ntitle: T\nstatus: ready\n---\n\n\nHello\r\nWorld\n");
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(keys_of(document->frontmatter), (std::vector<std::string>{"title", "status"}));
  EXPECT_EQ(document->body, "Hello\nWorld");

  // Without an opening --- line the whole text is body and the front matter is empty; this is no
  // error.
  auto plain = parse_frontmatter("Just text\n");
  ASSERT_TRUE(plain.has_value());
  EXPECT_TRUE(plain->frontmatter.empty());
  EXPECT_EQ(plain->body, "Just text");

  // Nothing between the two lines counts as an empty mapping, whereas a block holding only a
  // comment is rejected in the next test.
  auto empty_block = parse_frontmatter("---\n---\nbody");
  ASSERT_TRUE(empty_block.has_value());
  EXPECT_TRUE(empty_block->frontmatter.empty());
}

TEST(ParseFrontmatter, RejectsWhatIsNotOneMappingWithContentAsPath) {
  for (std::string_view text :
       {"---\ntitle: 'open\n---\n", "---\ndue: a\ndue: b\n---\n", "---\n- a\n- b\n---\n",
        "---\njust text\n---\n", "---\n# only a comment\n---\n", "---\na: 1\n---\nb: 2\n---\n"}) {
    auto document = parse_frontmatter(text);
    // This one input of the list is accepted. The first closing line ends the front matter, so the
    // later "b: 2" is not parsed as YAML and its --- stays in the body.
    if (text == "---\na: 1\n---\nb: 2\n---\n") {
      // The second block is body text.
      ASSERT_TRUE(document.has_value());
      EXPECT_EQ(document->body, "b: 2\n---");
      continue;
    }
    ASSERT_FALSE(document.has_value()) << text;
    const auto* error = document.error().get_if<VaultError::ParseError>();
    ASSERT_NE(error, nullptr) << text;
    // The parser sees text and no file name, so the error carries this fixed word as its path.
    EXPECT_EQ(error->path, "(content)");
    EXPECT_TRUE(error->message.starts_with("Failed to parse YAML: ")) << error->message;
  }
}

// Takes a test from text to a file, through the update and back to text. GoogleTest builds a new
// fixture for each test, so the directory is not shared between tests.
class UpdateFields : public ::testing::Test {
 protected:
  // The name is the same each time, so a second call overwrites the previous file. The table tests
  // depend on this to start each case from its own text.
  fs::path file(std::string_view text) {
    fs::path path = dir_.path() / "task.md";
    write_file(path, text);
    return path;
  }
  // Returns the complete file, body included, so that a comparison also catches bytes changed
  // outside the updated keys. The change stays on disk, and a following call on the same path
  // builds on it.
  std::string update(const fs::path& path, std::vector<FieldUpdate> updates,
                     std::chrono::system_clock::time_point time = kMorning) {
    auto result = update_frontmatter_fields(path.string(), updates, fixed_clock(time));
    // The streamed message is evaluated only when the check fails, so error() is not called on a
    // result that holds a value.
    EXPECT_TRUE(result.has_value()) << vault_error_display(result.error());
    return read_file(path);
  }
  TempDir dir_;
};

TEST_F(UpdateFields, CompletedAtIsAddedOnceAndKept) {
  fs::path path = file("---\ntitle: T\nstatus: ready\n---\nBody\n");
  // Setting the status to done adds both stamps after the last key, updated-at first.
  EXPECT_EQ(update(path, {{"status", "done"}}),
            "---\ntitle: T\nstatus: done\nupdated-at: 2024-01-15T10:30:00Z\n"
            "completed-at: 2024-01-15T10:30:00Z\n---\nBody\n");
  // An hour later only updated-at moves on; the existing completed-at keeps the time of the first
  // completion.
  EXPECT_EQ(update(path, {{"status", "dropped"}}, kMorning + 1h),
            "---\ntitle: T\nstatus: dropped\nupdated-at: 2024-01-15T11:30:00Z\n"
            "completed-at: 2024-01-15T10:30:00Z\n---\nBody\n");
  // Going back to ready does not clear completed-at either, so its presence alone does not mean
  // that the entry is done now.
  EXPECT_EQ(update(path, {{"status", "ready"}}, kMorning + 2h),
            "---\ntitle: T\nstatus: ready\nupdated-at: 2024-01-15T12:30:00Z\n"
            "completed-at: 2024-01-15T10:30:00Z\n---\nBody\n");
}

TEST_F(UpdateFields, ProjectStatusDoneAlsoGetsCompletedAt) {
  fs::path path = file("---\ntitle: P\n---\n");
  // The file has no status yet, so the key is appended before the two stamps. The rule looks at
  // the new status value and needs no earlier one.
  EXPECT_EQ(update(path, {{"status", "done"}}),
            "---\ntitle: P\nstatus: done\nupdated-at: 2024-01-15T10:30:00Z\n"
            "completed-at: 2024-01-15T10:30:00Z\n---\n");
}

TEST_F(UpdateFields, ReferencesAreWikilinksAndProjectIsAOneItemList) {
  fs::path path =
      file("---\ntitle: T\nstatus: inbox\nprojects:\n- '[[Old]]'\n- '[[Other]]'\n---\n");
  // The field "project" is stored under the key projects and replaces the whole list, so both old
  // links give way to one. "area" is stored as a single link, and the blanks around " Work " are
  // trimmed before the brackets are added.
  EXPECT_EQ(update(path, {{"project", "Alpha"}, {"area", " Work "}}),
            "---\ntitle: T\nstatus: inbox\nprojects:\n- '[[Alpha]]'\narea: '[[Work]]'\n"
            "updated-at: 2024-01-15T10:30:00Z\n---\n");
  // An empty text and an absent value both remove the key. Clearing "project" removes projects
  // entirely and leaves no empty list behind.
  EXPECT_EQ(update(path, {{"project", ""}, {"area", std::nullopt}}),
            "---\ntitle: T\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n");
}

TEST_F(UpdateFields, EmptyValueRemovesTheKeyAndTheLastKeyTakesItsPlace) {
  fs::path path = file(
      "---\ntitle: T\nstatus: done\ndue: 2024-02-01\nscheduled: 2024-01-30\n"
      "updated-at: x\ncompleted-at: 2024-01-01T00:00:00Z\n---\n");
  // Removing due, the third of six keys, puts the last key, completed-at, into its place, before
  // scheduled. updated-at already exists, so its value is replaced where it stands.
  EXPECT_EQ(update(path, {{"due", ""}}),
            "---\ntitle: T\nstatus: done\ncompleted-at: 2024-01-01T00:00:00Z\n"
            "scheduled: 2024-01-30\nupdated-at: 2024-01-15T10:30:00Z\n---\n");
}

TEST_F(UpdateFields, TitleIsSetEvenWhenEmptyAndNeverRemoved) {
  fs::path path = file("---\ntitle: T\nstatus: inbox\n---\n");
  EXPECT_EQ(update(path, {{"title", ""}}),
            "---\ntitle: ''\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n");
  // An absent value leaves the title as it is, unlike other keys, which it removes. The update
  // still counts as one and sets the stamp.
  EXPECT_EQ(update(path, {{"title", std::nullopt}}),
            "---\ntitle: ''\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n");
  // A title that looks like a number must be quoted, or the reader would take it for a float;
  // reading the file as a task confirms that the text comes back.
  EXPECT_EQ(update(path, {{"title", "NaN"}}),
            "---\ntitle: 'NaN'\nstatus: inbox\nupdated-at: 2024-01-15T10:30:00Z\n---\n");
  auto task = parse_task_file(path.string());
  ASSERT_TRUE(task.has_value());
  EXPECT_EQ(task->title, "NaN");
}

// A key change writes only the lines of the entries it changes: comments, blank lines, quoting,
// list styles and line endings elsewhere keep their bytes, new entries follow the last one with
// the block's line endings, and the body keeps its bytes. Blocks whose form a line edit cannot
// keep are written anew in the writer's form.
TEST_F(UpdateFields, KeyChangesRewriteOnlyTheLinesTheyChange) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<FieldUpdate> updates;
    std::string expected;
  };
  // Expected after the last entry, unless the block already has an updated-at, whose line is then
  // replaced in place.
  const std::string stamp = "updated-at: 2024-01-15T10:30:00Z";
  // A changed entry is replaced with all its lines, so the "# why" behind the old status goes with
  // it, while comment lines between entries stay. In the removal case the new stamp follows notes,
  // the last entry, and precedes "# end". The alias case cannot be a line edit: replacing "&t T"
  // alone would leave *t pointing to nothing, so the block is rewritten with also holding the old
  // value T.
  const std::vector<Case> cases = {
      {"CRLF with a comment, flow list and mapping",
       "---\r\ntitle: T\r\nstatus: inbox\r\n# a comment\r\ntags: [a, b]\r\n"
       "meta: {x: 1}\r\n---\r\n\r\nLine one\r\nLine two\r\n",
       {{"status", "ready"}},
       "---\r\ntitle: T\r\nstatus: ready\r\n# a comment\r\ntags: [a, b]\r\nmeta: {x: 1}\r\n" +
           stamp + "\r\n---\r\n\r\nLine one\r\nLine two\r\n"},
      {"blanks after the closing line",
       "---\ntitle: T\nstatus: inbox\n---  \n\nBody\n\n\n",
       {{"status", "ready"}},
       "---\ntitle: T\nstatus: ready\n" + stamp + "\n---  \n\nBody\n\n\n"},
      {"no front matter: one is added",
       "Plain notes\nsecond line\n",
       {{"status", "ready"}},
       "---\nstatus: ready\n" + stamp + "\n---\nPlain notes\nsecond line\n"},
      {"quoting, numbers and a stamp replaced in place",
       "---\ntitle: \"Quoted: yes\"\nratio: 1.50\nupdated-at: old\nstatus: inbox # why\n---\n",
       {{"status", "ready"}},
       "---\ntitle: \"Quoted: yes\"\nratio: 1.50\n" + stamp + "\nstatus: ready\n---\n"},
      {"a block list replaced, a removed key's lines go, comments between stay",
       "---\ntitle: T\nprojects:\n  - '[[Old]]'\n  - '[[Other]]'\n# due next\ndue: 2024-01-01\n"
       "notes: |\n  two\n  lines\n\n# end\n---\n",
       {{"project", "New"}, {"due", ""}},
       "---\ntitle: T\nprojects:\n- '[[New]]'\n# due next\nnotes: |\n  two\n  lines\n\n" + stamp +
           "\n# end\n---\n"},
      {"a multi-line title replaced whole",
       "---\ntitle: a long\n  title\nstatus: inbox\n---\n",
       {{"title", "Short"}},
       "---\ntitle: Short\nstatus: inbox\n" + stamp + "\n---\n"},
      {"an empty value set",
       "---\ntitle: T\ndue:\nstatus: inbox\n---\n",
       {{"due", "2024-02-02"}},
       "---\ntitle: T\ndue: 2024-02-02\nstatus: inbox\n" + stamp + "\n---\n"},
      {"a flow mapping is written anew",
       "---\n{title: T, status: inbox}\n---\n",
       {{"status", "ready"}},
       "---\ntitle: T\nstatus: ready\n" + stamp + "\n---\n"},
      {"a changed entry an alias points to is written anew",
       "---\ntitle: &t T\nalso: *t\nstatus: inbox\n---\n",
       {{"title", "U"}},
       "---\ntitle: U\nalso: T\nstatus: inbox\n" + stamp + "\n---\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = update(file(c.text), c.updates);
    EXPECT_EQ(written, c.expected);
    // Compares the raw body bytes, in which line endings and outer empty lines count, unlike the
    // body parse_frontmatter returns.
    EXPECT_EQ(body_bytes(written), body_bytes(c.text));
  }
}

// A new body keeps the old one's frame: its line-ending convention, its leading empty lines, its
// final line endings, and the bytes of the lines it leaves alone; the file reads back as sent.
TEST_F(UpdateFields, NewBodyKeepsTheFrameOfTheOldAndReadsBackAsSent) {
  const std::string crlf_head = "---\r\ntitle: T\r\nstatus: inbox\r\n---\r\n";
  const std::string lf_head = "---\ntitle: T\nstatus: inbox\n---\n";
  // The member sent is the body in the reader's form, with \n between lines and without the one
  // final line ending; old_body and new_body are the bytes on disk.
  struct Case {
    const char* name;
    std::string head;
    std::string old_body;
    std::string sent;
    std::string new_body;
  };
  // The reader takes one final line ending away, so the writer puts one back: "A\nC\n\n" sent for
  // a body with three final endings is stored as "A\nC\n\n\n". If the old body had no final ending
  // none is added, except that "A\n" must become "A\n\n", or it would read back as "A". The old
  // body "\n\n\n" counts as two leading empty lines and one final ending, so "Text" becomes
  // "\n\nText\n". In the mixed case C2 takes over the \r\n of the line it replaces.
  const std::vector<Case> cases = {
      {"CRLF, leading empty lines, two final line endings", crlf_head,
       "\r\n\r\nLine one\r\nLine two\r\nLine three\r\n\r\n", "Line one\nLine 2\nLine three\n",
       "\r\n\r\nLine one\r\nLine 2\r\nLine three\r\n\r\n"},
      {"CRLF, a line added", crlf_head, "A\r\nB\r\n", "A\nnew\nB", "A\r\nnew\r\nB\r\n"},
      {"no final line ending", lf_head, "A\nB", "A\nC", "A\nC"},
      {"one final line ending", lf_head, "A\nB\n", "A\nC", "A\nC\n"},
      {"three final line endings", lf_head, "A\nB\n\n\n", "A\nC\n\n", "A\nC\n\n\n"},
      {"empty new body", lf_head, "\nA\nB\n", "", "\n\n"},
      {"empty old body", lf_head, "", "First\nSecond", "First\nSecond"},
      {"empty old body in a CRLF file: nothing to keep, written as sent", crlf_head, "",
       "First\nSecond\n", "First\nSecond\n"},
      {"only empty lines before", lf_head, "\n\n\n", "Text", "\n\nText\n"},
      {"lines appended after a last line without ending", lf_head, "A", "A\nB", "A\nB"},
      {"a text ending in an empty line", lf_head, "A", "A\n", "A\n\n"},
      {"mixed endings: the untouched lines keep theirs", lf_head, "A\nB\r\nC\r\nD\r\n",
       "A\nB\nC2\nD", "A\nB\r\nC2\r\nD\r\n"},
      {"a line ending in a carriage return", lf_head, "y\n", "x\r", "x\r\r\n"},
      {"leading blanks with spaces are text", lf_head, "\n \nA\n", " \nB", "\n \nB\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.head + c.old_body);
    // The update list is empty, so the front matter must stay byte for byte and gets no updated-at
    // stamp, even though the body changes.
    auto written = rewrite_entity_file(path.string(), {}, c.sent, fixed_clock());
    ASSERT_TRUE(written.has_value()) << vault_error_display(written.error());
    EXPECT_EQ(read_file(path), c.head + c.new_body) << "the front matter keeps its bytes too";
    // With an empty old body the text is written as sent, so a final line ending in it is dropped
    // again on reading: "First\nSecond\n" would come back as "First\nSecond".
    if (!c.old_body.empty()) {
      EXPECT_EQ(split_frontmatter(read_file(path)).body, c.sent);
    }
  }
}

// A file that ends right after its closing line (no line end, so no body) gets its first note:
// the note starts on a line of its own, or the closing line would take it and the front matter
// would read as body.
TEST_F(UpdateFields, FirstBodyAfterAClosingLineWithoutLineEnd) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<FieldUpdate> updates;
    std::string expected;
  };
  // The missing line ending follows the block: \n after LF lines, \r\n after CRLF lines. A closing
  // line that already ends in \r is completed to \r\n rather than given a second \r.
  const std::vector<Case> cases = {
      {"LF", "---\ntitle: T\n---", {}, "---\ntitle: T\n---\nNote"},
      {"CRLF", "---\r\ntitle: T\r\n---", {}, "---\r\ntitle: T\r\n---\r\nNote"},
      {"closing line ending in a carriage return",
       "---\r\ntitle: T\r\n---\r",
       {},
       "---\r\ntitle: T\r\n---\r\nNote"},
      {"empty front matter", "---\n---", {}, "---\n---\nNote"},
      {"with a key change",
       "---\ntitle: T\nstatus: inbox\n---",
       {{"status", "ready"}},
       "---\ntitle: T\nstatus: ready\nupdated-at: 2024-01-15T10:30:00Z\n---\nNote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.file);
    auto written =
        rewrite_entity_file(path.string(), c.updates, std::string("Note"), fixed_clock());
    ASSERT_TRUE(written.has_value()) << vault_error_display(written.error());
    const std::string after = read_file(path);
    EXPECT_EQ(after, c.expected);
    EXPECT_EQ(split_frontmatter(after).body, "Note");
    auto document = parse_frontmatter(after);
    ASSERT_TRUE(document.has_value());
    // Only the input that starts with two marker lines has no keys. For the others an empty
    // mapping would mean that the block was no longer recognized as front matter.
    EXPECT_EQ(document->frontmatter.empty(), c.file.starts_with("---\n---"));
  }
  // An empty note leaves such a file as it is.
  const fs::path path = file("---\ntitle: T\n---");
  ASSERT_TRUE(rewrite_entity_file(path.string(), {}, std::string(), fixed_clock()).has_value());
  EXPECT_EQ(read_file(path), "---\ntitle: T\n---");
}

// With key changes the front matter changes only in those keys' lines, and the body still keeps
// its frame.
TEST_F(UpdateFields, KeysAndANewBodyTogether) {
  const fs::path path = file("---\r\ntitle: T\r\nstatus: inbox\r\n---\r\n\r\nOld\r\n");
  auto written = rewrite_entity_file(path.string(), std::vector<FieldUpdate>{{"status", "ready"}},
                                     std::string("New\nlines"), fixed_clock());
  ASSERT_TRUE(written.has_value());
  // The new status and the appended stamp take the \r\n of the block. The body keeps its leading
  // empty line and its final ending, and the \n inside "New\nlines" is written as \r\n.
  EXPECT_EQ(read_file(path),
            "---\r\ntitle: T\r\nstatus: ready\r\nupdated-at: 2024-01-15T10:30:00Z\r\n---\r\n"
            "\r\nNew\r\nlines\r\n");
}

// Random old bodies and random texts the reader can give: the fitted body reads back as the text,
// and a text equal to the old body's keeps its bytes. (An empty old body has nothing to keep.)
TEST(FitBody, EveryReaderTextReadsBackExactly) {
  const std::string head = "---\ntitle: T\n---\n";
  // A piece "\r" followed by "\n" also forms a CRLF, so bodies with mixed and doubled endings
  // arise often.
  const std::vector<std::string> old_pieces = {"a", "b", " ", "\r", "\n", "\r\n", "\n\n"};
  const std::vector<std::string> new_pieces = {"a", "b", "c", " ", "\r", "\n", "\n\n"};
  // Here the engine is used directly with a remainder. Its sequence is fixed by the standard, so
  // the same bodies are drawn with each standard library.
  std::mt19937 random(7);
  auto pick = [&](const std::vector<std::string>& pieces, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
      text += pieces[random() % pieces.size()];
    return text;
  };
  for (int round = 0; round < 20000; ++round) {
    // Draws 1 to 8 pieces, so the old body is never empty; an empty one has no frame to keep and
    // would not read back exactly.
    const std::string old_body = pick(old_pieces, 1 + static_cast<int>(random() % 8));
    std::string sent = pick(new_pieces, static_cast<int>(random() % 8));
    // The reader drops leading empty lines, so it can never return a text that starts with \n.
    // Such a draw is turned into a possible one: "\nb" becomes "x\nb".
    if (sent.starts_with('\n'))
      sent.insert(0, "x");
    const std::string file_text = head + old_body;
    // The file's text is passed beside its body. In the loop it is the head, which has LF endings,
    // followed by the old body.
    const std::string fitted = fit_body(old_body, sent, file_text);
    ASSERT_EQ(split_frontmatter(head + fitted).body, sent)
        << "old body: " << testing::PrintToString(old_body)
        << " fitted: " << testing::PrintToString(fitted);
    // The second property: sending back just what was read must give the old bytes, so saving
    // without an edit changes nothing.
    const std::string read = split_frontmatter(file_text).body;
    ASSERT_EQ(fit_body(old_body, read, file_text), old_body);
  }
}

TEST_F(UpdateFields, FailuresWriteNothing) {
  fs::path broken = file("---\ntitle: 'open\n---\nBody\n");
  // The YAML has an open quote, so the update stops at parsing, before anything is written; the
  // file is compared afterwards, body included.
  auto parse = update_frontmatter_fields(
      broken.string(), std::vector<FieldUpdate>{{"status", "done"}}, fixed_clock());
  ASSERT_FALSE(parse.has_value());
  EXPECT_EQ(parse.error().get_if<VaultError::ParseError>()->path, "(content)");
  EXPECT_EQ(read_file(broken), "---\ntitle: 'open\n---\nBody\n");

  std::string missing = (dir_.path() / "gone.md").string();
  auto not_found = update_frontmatter_fields(missing, {}, fixed_clock());
  ASSERT_FALSE(not_found.has_value());
  EXPECT_EQ(not_found.error(), VaultError(VaultError::FileNotFound{missing}));

  // A directory exists but cannot be read as a file, so the error is ReadError and not
  // FileNotFound.
  auto directory = update_frontmatter_fields(dir_.path().string(), {}, fixed_clock());
  ASSERT_FALSE(directory.has_value());
  EXPECT_NE(directory.error().get_if<VaultError::ReadError>(), nullptr);
  // The listing also shows that gone.md was not created by the failed update and that no temporary
  // file stayed.
  EXPECT_EQ(directory_names(dir_.path()), std::vector<std::string>{"task.md"});
}

TEST(WriteFileAtomic, CreatesMissingDirectoriesAndReplacesTheTarget) {
  TempDir dir;
  // Two levels are missing, so the first write has to create both a and b. The second write then
  // finds the target in place and replaces it.
  fs::path target = dir.path() / "a" / "b" / "note.md";
  ASSERT_TRUE(write_file_atomic(target, "first").has_value());
  ASSERT_TRUE(write_file_atomic(target, "second").has_value());
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(directory_names(target.parent_path()), std::vector<std::string>{"note.md"});
}

TEST(WriteFileAtomic, ReadOnlyOrUncreatableDirectoryLeavesTheTargetAndNoTemporaryFile) {
  TempDir dir;
  const auto read_only = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  // Everyone gets read and search permission on the outer directory, since the test may go on as
  // another user. That user must be able to reach "locked", or the failure would arise at the
  // wrong place.
  fs::permissions(dir.path(), read_only | fs::perms::owner_write);
  fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  write_file(locked / "note.md", "old");
  // Permissions are taken away only after note.md exists, because creating an entry needs write
  // permission on its directory.
  fs::permissions(locked, read_only);
  fs::path read_only_parent = dir.path() / "ro";
  fs::create_directory(read_only_parent);
  fs::permissions(read_only_parent, read_only);

  // Declared outside the block so that the results outlive it; the checks then run under the first
  // user again.
  std::expected<void, VaultError> result, nested;
  {
    UnprivilegedScope unprivileged;
    result = write_file_atomic(locked / "note.md", "new");
    nested = write_file_atomic(read_only_parent / "missing" / "note.md", "x");
  }
  // Write permission comes back before the first assertion. A failing ASSERT leaves the test at
  // once, and entries of a read-only directory cannot be deleted by an ordinary user.
  fs::permissions(locked, fs::perms::owner_all);
  fs::permissions(read_only_parent, fs::perms::owner_all);

  ASSERT_FALSE(result.has_value());
  // The error names the target and not the temporary file, and it carries the system's reason.
  EXPECT_EQ(result.error(),
            VaultError(VaultError::WriteError{(locked / "note.md").string(),
                                              "Failed to write temp file: Permission denied"}));
  EXPECT_EQ(read_file(locked / "note.md"), "old");
  EXPECT_EQ(directory_names(locked), std::vector<std::string>{"note.md"});

  ASSERT_FALSE(nested.has_value());
  EXPECT_TRUE(nested.error().get_if<VaultError::WriteError>()->message.starts_with(
      "Failed to create directory: "));
  EXPECT_TRUE(fs::is_empty(read_only_parent));

  // A plain file where a directory is needed fails for root as well, so this case needs no change
  // of user.
  write_file(dir.path() / "plain-file", "");
  auto under_file = write_file_atomic(dir.path() / "plain-file" / "note.md", "x");
  ASSERT_FALSE(under_file.has_value());
  EXPECT_TRUE(under_file.error().get_if<VaultError::WriteError>()->message.starts_with(
      "Failed to create directory: "));
}

TEST(WriteFileAtomic, WriteThatFailsHalfwayRemovesTheTemporaryFile) {
  TempDir dir;
  write_file(dir.path() / "note.md", "old");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, whose default action ends the process. While it
  // is ignored, the write fails with an error the writer can report.
  auto saved_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process without privileges could not raise the hard
  // limit again. Of the 4096 bytes at most 16 fit, so the failure comes after the temporary file
  // has been created.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = write_file_atomic(dir.path() / "note.md", std::string(4096, 'x'));
  // Limit and handler are restored before the assertions, because a failing one would leave the
  // test early and later writes in the process would hit the small limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, saved_handler);

  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            VaultError(VaultError::WriteError{(dir.path() / "note.md").string(),
                                              "Failed to write temp file: File too large"}));
  EXPECT_EQ(read_file(dir.path() / "note.md"), "old");
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"note.md"});
}

TEST(WriteFileAtomic, RenameOntoADirectoryFailsAndRemovesTheTemporaryFile) {
  TempDir dir;
  fs::create_directory(dir.path() / "taken.md");
  write_file(dir.path() / "taken.md" / "inside", "x");
  // Writing the temporary file succeeds here and only the last step fails, because rename cannot
  // put a file in the place of a directory. The listing below shows that the finished temporary
  // file is removed as well.
  auto result = write_file_atomic(dir.path() / "taken.md", "new");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().get_if<VaultError::WriteError>()->message.starts_with(
      "Failed to rename file: "));
  EXPECT_EQ(directory_names(dir.path()), std::vector<std::string>{"taken.md"});
}

TEST(WriteFileAtomic, PathWithoutParentIsAValidationError) {
  const VaultError expected =
      VaultError::ValidationError{"path", "Invalid path - no parent directory"};
  // The two paths differ: "" has an empty parent_path, while that of "/" is "/" itself. A check
  // for an empty parent alone would miss the second.
  for (std::string_view path : {"", "/"}) {
    auto result = write_file_atomic(path, "x");
    ASSERT_FALSE(result.has_value()) << path;
    EXPECT_EQ(result.error(), expected) << path;
  }
}

TEST(Helpers, SlugTable) {
  // Characters that are not kept vanish without leaving a hyphen: the tab in "Task\twith tab"
  // gives "taskwith-tab", and the accented letters of "Café crème" give "caf-crme". Runs such as "
  // -- " shrink to one hyphen. The limit is 100 characters: 99 letters and " b" would be cut right
  // after the hyphen, which is then dropped, leaving 99. A title with nothing usable becomes
  // "untitled".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hello, World!", "hello-world"},
      {"Q&A notes", "qa-notes"},
      {"a -- b", "a-b"},
      {"__x__", "x"},
      {"Buy milk", "buy-milk"},
      {"Task\twith tab", "taskwith-tab"},
      {"Café crème", "caf-crme"},
      {"2024 plan", "2024-plan"},
      {std::string(150, 'a'), std::string(100, 'a')},
      {std::string(99, 'a') + " b", std::string(99, 'a')},
      {"", "untitled"},
      {"!!!", "untitled"},
      {"日本語", "untitled"},
      {" - ", "untitled"},
  };
  for (const auto& [title, slug] : cases) {
    EXPECT_EQ(slugify(title), slug) << title;
  }
}

TEST(Helpers, UniqueFilePathTakesTheFirstFreeName) {
  TempDir dir;
  // The result is a bare file name with its extension, not a path. Nothing is created or reserved:
  // the name is only free at the moment of the call.
  EXPECT_EQ(unique_file_path(dir.path(), "note"), "note.md");
  write_file(dir.path() / "note.md", "");
  write_file(dir.path() / "note-1.md", "");
  EXPECT_EQ(unique_file_path(dir.path(), "note"), "note-2.md");
  // The link's target does not exist, and the name still counts as free, so a link of that name
  // does not push the number on to 3.
  fs::create_symlink(dir.path() / "nowhere", dir.path() / "note-2.md");
  EXPECT_EQ(unique_file_path(dir.path(), "note"), "note-2.md") << "a dangling link is free";
}

TEST(Helpers, WikilinksAndTimestamps) {
  EXPECT_EQ(to_wikilink("Work"), "[[Work]]");
  // A text that is already a link is trimmed but not wrapped a second time.
  EXPECT_EQ(to_wikilink("  [[Work]]  "), "[[Work]]");
  EXPECT_EQ(to_wikilink(" Work\t"), "[[Work]]");
  // Only one closing bracket, so this is no complete link and the whole text is wrapped: "[[" +
  // "[[x]" + "]]".
  EXPECT_EQ(to_wikilink("[[x]"), "[[[[x]]]");
  EXPECT_EQ(to_wikilink(""), "[[]]");
  // The ideographic space is trimmed like an ASCII blank, which leaves an empty link.
  EXPECT_EQ(to_wikilink("\u3000"), "[[]]");
  // Fractions of a second are cut off and not rounded; 999 ms would otherwise give 10:30:01.
  EXPECT_EQ(format_timestamp(kMorning + 999ms), "2024-01-15T10:30:00Z");
  // The usual text form of a UUID has 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(new_uuid().size(), 36u);
  EXPECT_NE(new_uuid(), new_uuid());
}

}  // namespace
}  // namespace quorla::vault
