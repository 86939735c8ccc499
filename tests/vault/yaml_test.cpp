/*
 * Checks the YAML reader from the typing of one plain scalar up to whole streams. The scalar tests
 * call the typing function directly; the rest feed literal text through the document parsers and
 * compare the resulting value trees or errors. Parsing reports failure through its return value,
 * so a test has to establish success or failure before it unwraps either side. Beyond ordinary
 * syntax, the cases pin down rules on repeated keys, alias copying and nesting depth, and the last
 * one requires a parser's reusable state to leave no trace in later results.
 */
#include "src/vault/yaml.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorla::vault::yaml {
namespace {

using Kind = Value::Kind;

struct ScalarCase {
  std::string text;
  Value expected;
};

TEST(PlainScalar, TypingTable) {
  // Text that fits no numeric form exactly stays a string, as with 12abc or 1e. A leading zero
  // does not mean octal, so 0123 is 123. Overflow depends on the notation: 9223372036854775808 is
  // one past the signed 64-bit maximum and becomes a float, while 0x8000000000000000, the same
  // number in hex, stays text.
  const std::vector<ScalarCase> cases = {
      {"0x1F", std::int64_t{31}},
      {"0xff", std::int64_t{255}},
      {"0o17", std::int64_t{15}},
      {"+12", std::int64_t{12}},
      {"-5", std::int64_t{-5}},
      {"0123", std::int64_t{123}},
      {"9223372036854775807", std::int64_t{9223372036854775807}},
      {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
      {"20250115", std::int64_t{20250115}},
      {"null", nullptr},
      {"~", nullptr},
      {"", nullptr},
      {"true", true},
      {"false", false},
      {"1e5", 100000.0},
      {"1.5", 1.5},
      {"-.5", -0.5},
      {"2.", 2.0},
      {"9223372036854775808", 9223372036854775808.0},
      {"True", "True"},
      {"TRUE", "TRUE"},
      {"Null", "Null"},
      {"NULL", "NULL"},
      {"yes", "yes"},
      {"off", "off"},
      {"2025-01-15", "2025-01-15"},
      {"2025-01-15T10:00:00Z", "2025-01-15T10:00:00Z"},
      {"0x", "0x"},
      {"0xG1", "0xG1"},
      {"0x8000000000000000", "0x8000000000000000"},
      {"-0x1F", "-0x1F"},
      {"0b101", "0b101"},
      {"+-5", "+-5"},
      {"+", "+"},
      {"1_000", "1_000"},
      {"12abc", "12abc"},
      {"nan(1)", "nan(1)"},
      {"1e", "1e"},
      {".", "."},
      {"[[Work]]x", "[[Work]]x"},
  };
  for (const ScalarCase& c : cases) {
    // Names the failing row, since the expectation below does not print the input text itself.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(type_plain_scalar(c.text), c.expected);
  }
}

TEST(PlainScalar, NonFiniteFloats) {
  for (std::string text : {"inf", "-inf", "Infinity", ".inf", "-.Inf", "+.INF"}) {
    Value typed = type_plain_scalar(text);
    const double* value = typed.as_float();
    // The pointer is null when the value is not a float, so this must stop the test before the
    // dereference.
    ASSERT_NE(value, nullptr) << text;
    EXPECT_TRUE(std::isinf(*value)) << text;
    // The sign is expected from the first character alone: "+.INF" starts with a plus and has to
    // be positive.
    EXPECT_EQ(*value < 0, text.front() == '-') << text;
  }
  for (std::string text : {"nan", "NaN", ".nan", ".NaN"}) {
    Value typed = type_plain_scalar(text);
    const double* value = typed.as_float();
    ASSERT_NE(value, nullptr) << text;
    // NaN compares unequal even to itself, so these rows cannot go in the equality table above.
    EXPECT_TRUE(std::isnan(*value)) << text;
  }
  // A decimal exponent beyond the range of a double still types as a float, with the value
  // infinity, rather than falling back to text.
  Value typed = type_plain_scalar("1e400");
  const double* huge = typed.as_float();
  ASSERT_NE(huge, nullptr);
  EXPECT_TRUE(std::isinf(*huge));
}

// Unwraps two layers: the parse result, then the optional first document. Fatal assertions need a
// void function, so a failed parse is recorded as a non-fatal failure and a default Value is
// returned. A stream holding no document also gives that default, but without a recorded failure.
Value parse_one(std::string_view text) {
  auto document = parse_first_document(text);
  EXPECT_TRUE(document.has_value()) << text << ": " << (document ? "" : document.error().message);
  if (!document || !*document)
    return Value();
  return **document;
}

TEST(Parse, QuotedAndBlockScalarsAreAlwaysText) {
  Value value = parse_one(
      "a: '123'\nb: \"true\"\nc: |\n  42\nd: >-\n  null\ne: 'null'\nf: \"\"\ng: 42\nh:\n");
  // Quoting or block style switches off scalar typing, so '123' stays text while the bare 42 under
  // g becomes an integer. The | block keeps its final newline, >- strips it, and a key with
  // nothing after it holds null.
  EXPECT_EQ(*value.find("a"), Value("123"));
  EXPECT_EQ(*value.find("b"), Value("true"));
  EXPECT_EQ(*value.find("c"), Value("42\n"));
  EXPECT_EQ(*value.find("d"), Value("null"));
  EXPECT_EQ(*value.find("e"), Value("null"));
  EXPECT_EQ(*value.find("f"), Value(""));
  EXPECT_EQ(*value.find("g"), Value(42));
  EXPECT_EQ(*value.find("h"), Value(nullptr));
}

TEST(Parse, UnquotedWikilinkIsAListInAList) {
  Value value = parse_one("area: [[Work]]\nquoted: \"[[Work]]\"\n");
  // Each bracket pair opens a flow sequence, so the unquoted link is a one-item list inside
  // another; only quotes keep the brackets as characters.
  EXPECT_EQ(*value.find("area"), Value(Sequence{Value(Sequence{Value("Work")})}));
  EXPECT_EQ(*value.find("quoted"), Value("[[Work]]"));
}

TEST(Parse, KeepsMappingOrderAndNesting) {
  Value value = parse_one("z: 1\na:\n  - x\n  - {k: v}\nm: {}\n");
  const Mapping* mapping = value.as_mapping();
  ASSERT_NE(mapping, nullptr);
  // Guards the indexing below, which relies on entries staying in source order and not sorted by
  // key.
  ASSERT_EQ(mapping->size(), 3u);
  EXPECT_EQ((*mapping)[0].key, Value("z"));
  EXPECT_EQ((*mapping)[1].key, Value("a"));
  EXPECT_EQ((*mapping)[2].value, Value(Mapping{}));
  EXPECT_EQ((*mapping)[1].value,
            Value(Sequence{Value("x"), Value(Mapping{Entry{Value("k"), Value("v")}})}));
}

TEST(Parse, Tags) {
  Value value = parse_one("a: !!str 123\nb: !!int '5'\nc: !custom x\nd: ! 12\n");
  // A tag overrides the usual typing in both directions: !!str keeps 123 as text and !!int reads a
  // quoted '5' as a number. An unknown tag stays readable on the value, and a lone ! makes the
  // plain 12 a string.
  EXPECT_EQ(*value.find("a"), Value("123"));
  EXPECT_EQ(*value.find("b"), Value(5));
  EXPECT_EQ(value.find("c")->tag(), "!custom");
  EXPECT_EQ(*value.find("d"), Value("12"));
}

TEST(Parse, RepeatedKeysAreRejectedAtAnyDepth) {
  // Keys are compared by their typed value, not their spelling: 1 and 0x1 are both the integer 1,
  // quotes around title make no difference, [a, b] matches by content, and *k counts as the key it
  // refers to.
  const std::vector<std::string> repeated = {
      "a: 1\na: 2\n",
      "due: 2025-01-01\ntitle: t\ndue: 2025-01-02\n",
      "m:\n  x: 1\n  x: 2\n",
      "title: a\n'title': b\n",
      "\"title\": a\ntitle: b\n",
      "list:\n  - {a: 1, a: 2}\n",
      "1: a\n0x1: b\n",
      "? [a, b]\n: 1\n? [a, b]\n: 2\n",
      "x: &k key\n*k : 1\nkey: 2\n",
  };
  for (const std::string& text : repeated) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_first_document(text).has_value());
    EXPECT_FALSE(parse_documents(text).has_value());
  }
  // These must parse: integer 1 differs from the string '1', letter case matters, and sibling
  // mappings each have their own set of keys.
  const std::vector<std::string> distinct = {
      "1: a\n'1': b\n",
      "a: {x: 1}\nb: {x: 2}\n",
      "title: a\nTitle: b\n",
      "- {a: 1}\n- {a: 2}\n",
  };
  for (const std::string& text : distinct) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(parse_first_document(text).has_value());
  }
}

TEST(Parse, Documents) {
  EXPECT_EQ(parse_documents("").value().size(), 0u);
  EXPECT_EQ(parse_documents("# only a comment\n").value().size(), 0u);
  // A stream without documents is a success holding an empty optional, not an error.
  EXPECT_FALSE(parse_first_document("# only a comment\n").value().has_value());
  EXPECT_EQ(parse_documents("a: 1\n--- \nb: 2\n").value().size(), 2u);
  // Later documents are read to the end of the stream, but only the first is kept.
  auto first = parse_first_document("a: 1\n--- \nb: 2\n");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(*first->value().find("a"), Value(1));
  EXPECT_EQ(first->value().find("b"), nullptr);
  // An error after the second document marker fails the whole call, be it broken syntax or a
  // repeated key, even though the first document is complete.
  EXPECT_FALSE(parse_first_document("a: 1\n--- x: [\n").has_value());
  EXPECT_FALSE(parse_first_document("a: 1\n--- {b: 1, b: 2}\n").has_value());
  EXPECT_FALSE(parse_documents("a: 1\n--- x: [\n").has_value());
}

TEST(Parse, MalformedInputIsAnErrorWithPosition) {
  // The NUL case passes its length of 6 explicitly, because building the string from the bare
  // literal would stop at the NUL. The last entry is an alias used inside the very node its anchor
  // names.
  for (const std::string& text : std::vector<std::string>{
           "title: 'unclosed\n", "a: [1, 2\n", "a: b: c\n", "\tx: 1\n", std::string("a: \0b\n", 6),
           "a: \xff\xfe\n", "*nowhere\n", "a: &x [*x]\n"}) {
    auto result = parse_first_document(text);
    ASSERT_FALSE(result.has_value()) << text;
    EXPECT_FALSE(result.error().message.empty());
  }
  EXPECT_NE(parse_first_document("a: 1\nb: 'x\n").error().message.find("line"), std::string::npos);
}

TEST(Parse, AliasesCopyTheAnchoredValue) {
  Value value = parse_one("a: &x [1, {k: v}]\nb: *x\n");
  EXPECT_EQ(*value.find("a"), *value.find("b"));
}

// Nine levels of ten aliases each: a billion leaves if expanded.
std::string alias_bomb() {
  std::string text = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
  // Each level names the one before it ten times, so a1 expands to 100 leaves and every further
  // level multiplies that by ten, while the text grows by only one short line.
  for (int i = 1; i <= 9; ++i) {
    std::string previous = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [";
    for (int j = 0; j < 10; ++j)
      text += (j ? ", " : "") + previous;
    text += "]\n";
  }
  return text;
}

TEST(Parse, AliasExpansionIsBounded) {
  auto result = parse_documents(alias_bomb());
  ASSERT_FALSE(result.has_value());
  // Matching the word ties the rejection to alias expansion and not to some unrelated syntax
  // error.
  EXPECT_NE(result.error().message.find("alias"), std::string::npos);
  // A budget that forbids copying beyond what the text holds.
  EXPECT_FALSE(parse_documents("a: &x [1, 2, 3]\nb: *x\n", Limits{.max_copied_nodes = 0}));
  // The same text passes once the budget covers copying the three-item list, so the refusal above
  // comes from the limit alone.
  EXPECT_TRUE(parse_documents("a: &x [1, 2, 3]\nb: *x\n", Limits{.max_copied_nodes = 100}));
}

TEST(Parse, NestingDepthIsBounded) {
  auto nested = [](std::size_t depth) {
    return "a: " + std::string(depth, '[') + std::string(depth, ']') + "\n";
  };
  EXPECT_TRUE(parse_documents(nested(100)).has_value());
  EXPECT_FALSE(parse_documents(nested(200)).has_value());
  // A million levels must come back as an ordinary error rather than exhaust the stack.
  EXPECT_FALSE(parse_documents(nested(1'000'000)).has_value());
  // Deep through an alias: each part alone fits, together they do not.
  std::string text = "a: &deep " + std::string(100, '[') + std::string(100, ']') +
                     "\nb: " + std::string(60, '[') + "*deep" + std::string(60, ']') + "\n";
  auto result = parse_documents(text);
  ASSERT_FALSE(result.has_value());
  // The alias sits under 60 brackets and brings 100 more, about 160 levels in total, so depth has
  // to be counted through the copied value as well as the written text.
  EXPECT_NE(result.error().message.find("nesting"), std::string::npos);
}

TEST(Parse, HugeScalarsAndLongLines) {
  std::string big(5'000'000, 'x');
  Value value = parse_one("title: " + big + "\n");
  // Comparing sizes shows that nothing was truncated, without printing five million characters on
  // failure.
  EXPECT_EQ(value.find("title")->as_string()->size(), big.size());
}

// One scratch parser through texts that leave it in every kind of state (mid-token, mid-flow,
// with tag directives held, after each kind of error) answers each as a new parser does.
TEST(Parse, AReusedParserAnswersAsANewOne) {
  const std::string big(70'000, 'y');
  const std::vector<std::string> texts = {
      "title: a\nstatus: ready\n",
      "a: [1, {b: [2, 3]}\n",
      "%TAG !e! tag:example.com,2000:\n--- !e!x\na: 1\n",
      "%TAG !e! tag:example.com,2000:\n--- \na: !e!y [\n",
      "a: 1\na: 2\n",
      "x: &k {a: 1}\ny: *k\nz: *nope\n",
      "a: 'unclosed\n",
      "key: \"\\x\"\n",
      "a: 1\n--- \nb: 2\n--- \n: [\n",
      "title: " + big + "\nnext: " + big + "\n",
      std::string(200, '[') + std::string(200, ']'),
      "? [a, b]\n: 1\n",
      "",
      "- a\n- b\n",
  };
  // Declared outside both loops so that each text meets whatever state the previous one left
  // behind.
  ParserScratch scratch;
  // The second round lets the early texts run after the later ones too; in the first round the
  // opening text only sees an unused scratch.
  for (int round = 0; round < 2; ++round) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text.substr(0, 60));
      const auto fresh = parse_first_document(text);
      const auto reused = parse_first_document(text, scratch);
      // Must be fatal, because the branches below unwrap both results according to the fresh one
      // alone.
      ASSERT_EQ(reused.has_value(), fresh.has_value());
      if (fresh) {
        EXPECT_EQ(*reused, *fresh);
      } else {
        // Comparing the full message also covers the position it reports, so a line count carried
        // over from an earlier text would show up here.
        EXPECT_EQ(reused.error().message, fresh.error().message);
      }
    }
  }
}

}  // namespace
}  // namespace quorla::vault::yaml
