#include "src/vault/glob.h"

#include <gtest/gtest.h>

#include <string>

namespace quorla::vault {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(GlobPattern, MatchesWholeFileNamesCaseInsensitively) {
  const MatchCase cases[] = {
      {"wip*", "WIP-plan.md", true},
      {"wip*", "my-wip.md", false},
      {"*.md", "notes.md", true},
      {"*.md", "notes.md.bak", false},
      {"*", "", true},
      {"", "", true},
      {"", "a", false},
      {"?.md", "a.md", true},
      {"?.md", "ab.md", false},
      {"?.md", ".md", false},
      {"?", "\xC3\xA9", true},  // one code point, two bytes
      {"[abc].md", "B.md", true},
      {"[abc].md", "d.md", false},
      {"[a-c]x", "Cx", true},
      {"[A-C]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a]x", "ax", false},
      {"[!a]x", "Ax", false},
      {"[!a]x", "bx", true},
      {"[^a]x", "bx", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[*?]", "*", true},
      {"[*?]", "a", false},
      {"{draft,wip}-*", "Draft-1.md", true},
      {"{draft,wip}-*", "wip-.md", true},
      {"{draft,wip}-*", "done-1.md", false},
      {"x{,y}.md", "x.md", true},
      {"x{,y}.md", "xy.md", true},
      {"{a*,*b}c", "zbc", true},
      {"a,b", "a,b", true},
      {"\\*.md", "*.md", true},
      {"\\*.md", "a.md", false},
      {"\\[x]", "[x]", true},
      {"**", "anything.md", true},
      {"**/x.md", "x.md", true},
      {"**/x.md", "X.MD", true},
      {"**/x.md", "y.md", false},
      {"**/*.md", "a.md", true},
      {"archive/*", "archive", false},
      {"archive/*", "a.md", false},
      {"notes/**", "notes", false},
      {"a/**/b", "ab", false},
      {"\xC3\x89T\xC3\x89*", "\xC3\xA9t\xC3\xA9.md", true},  // ÉTÉ* matches été.md
      {"stra\xC3\x9F"
       "e",
       "STRA\xC3\x9F"
       "E",
       true},
      {"*.md", "\xFF\xFE.md", true},
      {"?.md", "\xFF.md", true},
      {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
  };
  for (const auto& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->matches(c.name), c.matches)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
  }
}

TEST(GlobPattern, RejectsMalformedPatterns) {
  const char* invalid[] = {
      "[abc", "[",    "[!",   "x[a-", "{a,b", "{",   "a}",    "}",    "{a,{b}}", "abc\\",
      "\\",   "[a\\", "a**b", "**a",  "a**",  "***", "x/**y", "{**}", "[z-a]",
  };
  for (const char* pattern : invalid) {
    auto compiled = GlobPattern::compile(pattern);
    EXPECT_FALSE(compiled.has_value()) << pattern;
    if (!compiled) {
      EXPECT_FALSE(compiled.error().empty()) << pattern;
    }
  }
}

TEST(GlobSet, MatchesWhenAnyPatternMatchesAndEmptySetMatchesNothing) {
  std::vector<GlobPattern> patterns;
  patterns.push_back(*GlobPattern::compile("wip*"));
  patterns.push_back(*GlobPattern::compile("*.tmp"));
  const GlobSet set(std::move(patterns));
  EXPECT_EQ(set.size(), 2u);
  EXPECT_TRUE(set.matches("WIP.md"));
  EXPECT_TRUE(set.matches("x.TMP"));
  EXPECT_FALSE(set.matches("task.md"));

  const GlobSet empty({});
  EXPECT_FALSE(empty.matches(""));
  EXPECT_FALSE(empty.matches("task.md"));
}

}  // namespace
}  // namespace quorla::vault
