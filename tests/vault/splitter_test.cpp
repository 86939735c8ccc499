/*
 * Runs split_frontmatter over a table of texts and compares the YAML part and the body it returns.
 */
#include "src/vault/reader.h"

#include <gtest/gtest.h>

namespace quorla::vault {
namespace {

// An absent yaml means that no complete block was found; an empty string means that a block was
// there but held nothing except blanks.
struct SplitCase {
  std::string name;
  std::string text;
  std::optional<std::string> yaml;
  std::string body;
};

TEST(SplitFrontmatter, Table) {
  // Without an opening line the text is kept as body. With an opening line but no closing one, the
  // opening line is dropped and the rest becomes body. Empty lines before the body go, and so does
  // one final line ending: "abc\n\n" leaves "abc\n". CRLF becomes LF, while a lone carriage return
  // stays. Texts of three bytes or fewer give an empty body, even "abc".
  const std::vector<SplitCase> cases = {
      {"plain", "---\ntitle: a\n---\nBody\n", "title: a", "Body"},
      {"delimiters with trailing blanks", "---   \ntitle: a\n---\t \nBody", "title: a", "Body"},
      {"crlf throughout", "---\r\ntitle: a\r\n---\r\nL1\r\nL2\r\n", "title: a", "L1\nL2"},
      {"byte-order mark", "\xEF\xBB\xBF---\ntitle: a\n---\nB\n", std::nullopt,
       "\xEF\xBB\xBF---\ntitle: a\n---\nB"},
      {"leading empty line", "\n---\ntitle: a\n---\nB", std::nullopt, "---\ntitle: a\n---\nB"},
      {"blank before hyphens", " ---\ntitle: a\n---\n", std::nullopt, " ---\ntitle: a\n---"},
      {"four hyphens open nothing", "----\ntitle: a\n---\n", std::nullopt, "----\ntitle: a\n---"},
      {"no closing line", "---\ntitle: a\nstatus: done\n", std::nullopt, "title: a\nstatus: done"},
      {"four hyphens and indented hyphens do not close", "---\na: 1\n----\n ---\nmore\n",
       std::nullopt, "a: 1\n----\n ---\nmore"},
      {"empty block", "---\n---\nbody", "", "body"},
      {"block of blanks", "---\n  \n\t\n---\n", "", ""},
      {"empty file", "", std::nullopt, ""},
      {"three bytes", "---", std::nullopt, ""},
      {"three bytes of text", "abc", std::nullopt, ""},
      {"opening line only", "---\n", std::nullopt, ""},
      {"no line break at all", "just some words", std::nullopt, "just some words"},
      {"closing line ends the file", "---\ntitle: a\n---", "title: a", ""},
      {"empty lines before the body dropped", "---\na: 1\n---\n\n\nHello\n", "a: 1", "Hello"},
      {"line of blanks stops the removal", "---\na: 1\n---\n\n  \nX\n", "a: 1", "  \nX"},
      {"only the last line ending dropped", "---\na: 1\n---\nabc\n\n", "a: 1", "abc\n"},
      {"lone carriage returns stay", "---\na: 1\n---\nx\ry\r", "a: 1", "x\ry\r"},
      {"trailing blanks in body stay", "---\na: 1\n---\nx  \n", "a: 1", "x  "},
      {"second block is body", "---\na: 1\n---\nbody\n---\nb: 2\n---\n", "a: 1",
       "body\n---\nb: 2\n---"},
      {"yaml trimmed at both ends", "---\n\n  a: 1  \n\n---\n", "a: 1", ""},
      {"no front matter keeps inner empty lines", "Just text\n\nmore\n", std::nullopt,
       "Just text\n\nmore"},
      {"hyphens followed by text", "---x\na: 1\n---\n", std::nullopt, "---x\na: 1\n---"},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    SplitText split = split_frontmatter(c.text);
    // Comparing the optionals keeps a missing block and an empty one apart.
    EXPECT_EQ(split.yaml, c.yaml);
    EXPECT_EQ(split.body, c.body);
  }
}

}  // namespace
}  // namespace quorla::vault
