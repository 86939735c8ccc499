/*
 * Compares the answers of compiled glob patterns, and of sets built from them, with fixed
 * expectations and with each other. The first two tests pin down single patterns: which names they
 * match and which texts do not compile. The set tests then take `GlobPattern::matches` as the
 * reference, since a `GlobSet` must answer as if its patterns were tried in turn, however it
 * stores them. That comparison runs over handwritten shapes and names first, then over random ones
 * drawn with a fixed seed.
 */
#include "src/vault/glob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace quorla::vault {
namespace {

// One row of the table: `matches` is the expected answer for the whole name, so a pattern that
// fits only part of `name` expects false.
struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

// Case is folded before a class is negated, so `[!a]x` refuses both `ax` and `Ax`. A `]` directly
// after `[` or `[!` is a member of the class, not its end. `?` takes one code point, so it covers
// the two bytes of é, and a byte that is not valid UTF-8 also counts as one character.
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
    // The streamed message is evaluated only when the assertion fails, so `error()` is not called
    // on a pattern that holds a value.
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
    // EXPECT_FALSE lets the loop go on after a failure, so this check keeps `error()` from being
    // read on a pattern that did compile.
    if (!compiled) {
      EXPECT_FALSE(compiled.error().empty()) << pattern;
    }
  }
}

// Texts that do not compile are left out, so the result can be shorter than the input. A caller
// that pairs patterns with texts by index has to compare the sizes first.
std::vector<GlobPattern> compile_all(const std::vector<std::string>& texts) {
  std::vector<GlobPattern> patterns;
  for (const std::string& text : texts) {
    if (auto pattern = GlobPattern::compile(text))
      patterns.push_back(std::move(*pattern));
  }
  return patterns;
}

// The set's answer must be the answer of trying its patterns one at a time.
bool one_at_a_time(const std::vector<GlobPattern>& patterns, std::string_view name) {
  // With no patterns `any_of` gives false, which is also what an empty set has to answer.
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const GlobPattern& pattern) { return pattern.matches(name); });
}

// The quotes keep an empty pattern visible in a failure message, as ''.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts)
    out += "'" + text + "' ";
  return out;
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

  // Even the empty name, which the pattern `*` would match, gets false from a set without
  // patterns.
  const GlobSet empty({});
  EXPECT_FALSE(empty.matches(""));
  EXPECT_FALSE(empty.matches("task.md"));
}

// Patterns of every shape the set files differently, sharing literal starts and ends.
const std::vector<std::string> kShapes = {
    // exact names
    "",
    "notes.md",
    "Notes.MD",
    "a,b",
    "\\*.md",
    "stra\xC3\x9F"
    "e.md",
    // prefixes and suffixes
    "wip*",
    "wip-*",
    "w*",
    "*",
    "**",
    "*.md",
    "*.MD",
    "*.tmp",
    "*~",
    "*-draft.md",
    "draft/**",
    "\xC3\x89t\xC3\xA9*",
    // a leading "**/"
    "**/notes.md",
    "**/",
    "**/*.md",
    "**/**/x.md",
    // general, filed under a literal start or end or under neither
    "wip-[0-9]*.md",
    "[0-9]*.md",
    "*.m?",
    "?.md",
    "n*s.md",
    "*wip*",
    "[!.]*",
    "?",
    "*a*a*b",
    "a/**/b",
    "x/**",
    "x/**/",
    "no*tes.md",
    // groups, spelled out or too many to spell out
    "{draft,wip}-*",
    "*.{tmp,bak}",
    "x{,y}.md",
    "{a*,*b}c",
    "{n,m}{o,p}{t,u}es.md",
    "{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}{a,b}.md",
    "ab{,c}{,c}{,c}{,c}{,c}{,c}{,c}",
};

// Many names are near misses of a shape above. Seven groups of `{a,b}` before `.md` spell 2^7 =
// 128 names: `abababa.md` has the seven letters and is one of them, while `ababab.md` has six and
// is not.
const std::vector<std::string> kNames = {
    "",
    "notes.md",
    "NOTES.MD",
    "notes.md.bak",
    "wip",
    "WIP-plan.md",
    "wip-3.md",
    "wip-x.md",
    "draft-1.md",
    "task.md",
    "task.md~",
    "a.tmp",
    "b.BAK",
    "x.md",
    "xy.md",
    "zbc",
    "ac",
    "a,b",
    "*.md",
    "3.md",
    ".md",
    "a.mx",
    "nts.md",
    "nothing.md",
    "mute.md",
    "abababa.md",
    "ababab.md",
    "STRASSE.md",
    "stra\xC3\x9F"
    "e.md",
    "\xC3\x89T\xC3\x89.md",
    "\xFF\xFE.md",
    "my-draft.md",
    "draft",
    "a/x/b",
    "ab",
    "dir/notes.md",
    "dir/",
    "x/",
    "/",
    "aaab",
};

TEST(GlobSet, AnswersAsItsPatternsTriedOneAtATime) {
  const std::vector<GlobPattern> all = compile_all(kShapes);
  // The loops below use one index for both `all` and `kShapes`, so a dropped pattern would shift
  // every later pair. The assertion stops the test before that.
  ASSERT_EQ(all.size(), kShapes.size()) << "every shape compiles";
  const GlobSet whole(all);
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A set of one pattern shows a wrong answer on its own, where no other pattern of a larger set
    // can hide it.
    const GlobSet single({all[i]});
    for (const std::string& name : kNames) {
      EXPECT_EQ(single.matches(name), all[i].matches(name))
          << "pattern '" << kShapes[i] << "' name '" << name << "'";
    }
  }
  // Without the patterns that match everything, so that the whole set's answer varies.
  std::vector<GlobPattern> some;
  std::vector<std::string> some_texts;
  for (std::size_t i = 0; i < all.size(); ++i) {
    // This probe name removes `*` and its like. With them in the set every answer would be true,
    // and a pattern lost by the set would go unnoticed.
    if (!all[i].matches("anything-at-all")) {
      some.push_back(all[i]);
      some_texts.push_back(kShapes[i]);
    }
  }
  const GlobSet without_catch_all(some);
  for (const std::string& name : kNames) {
    // The whole set still holds `*` and `**`, so each name has to match, the empty one included.
    EXPECT_TRUE(whole.matches(name)) << name;
    EXPECT_EQ(without_catch_all.matches(name), one_at_a_time(some, name))
        << joined(some_texts) << "name '" << name << "'";
  }
}

TEST(GlobSet, FilesPatternsByTheirLiteralEnds) {
  const GlobSet set(compile_all({"notes.md", "wip-*", "*.tmp", "**/inbox.md", "*-[0-9].md",
                                 "draft-?.md", "[ab]*", "*.{bak,old}"}));
  // Several rows fit one pattern only by its end or its start: `notes.md.tmp` matches through
  // `*.tmp` and not through the exact name, `WIP-` leaves nothing for the star, `tmp` lacks the
  // dot, and `x.bak.md` has `.bak` in the wrong place.
  const struct {
    const char* name;
    bool matches;
  } cases[] = {
      {"NOTES.md", true},     {"notes.md.tmp", true}, {"notes.mdx", false},
      {"WIP-", true},         {"wip.md", false},      {"x.TMP", true},
      {"tmp", false},         {"inbox.md", true},     {"my-inbox.md", false},
      {"plan-7.md", true},    {"plan-x.md", false},   {"draft-a.md", true},
      {"draft-ab.md", false}, {"Beta.md", true},      {"cat.md", false},
      {"x.old", true},        {"x.bak.md", false},    {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(set.matches(c.name), c.matches) << c.name;
}

// Random patterns and names from a small alphabet, so that they often share literal starts and
// ends and often match, against the patterns tried one at a time.
TEST(GlobSet, RandomPatternSetsAnswerAsTheirPatternsOneAtATime) {
  // The lone `[`, `{` and backslash make some texts malformed, and those are skipped below. `*` is
  // listed twice, which doubles its chance of being drawn.
  const std::vector<std::string> pattern_pieces = {
      "a",     "b",          "A",     "\xC3\xA9", "\xC3\x89", ".",   "md",   "txt", "-",    "x",
      ",",     "/",          "\\*",   "*",        "*",        "?",   "**",   "**/", "[ab]", "[!a]",
      "[a-c]", "[\xC3\x89]", "{a,b}", "{,md}",    "{x*,?y}",  ".md", ".txt", "[",   "{",    "\\",
  };
  const std::vector<std::string> name_pieces = {
      "a",   "b", "A", "B", "\xC3\xA9", "\xC3\x89", ".", "md", "MD",
      "txt", "/", "-", "x", "y",        "*",        ",", "[",  "\xFF",
  };
  std::mt19937 next(20240624);  // fixed seed: the same cases on every run
  // Joins 0 to `most` pieces, so the empty text can come up. The standard fixes the engine's
  // output for a seed but not that of its distributions, so plain `%` gives the same cases with
  // every library.
  auto pick = [&](const std::vector<std::string>& pieces, std::size_t most) {
    std::string text;
    const std::size_t count = next() % (most + 1);
    for (std::size_t i = 0; i < count; ++i)
      text += pieces[next() % pieces.size()];
    return text;
  };

  std::size_t compared = 0, matched = 0, failures = 0;
  // Five failures end the run early, which limits the output when the set is wrong in many places.
  for (int round = 0; round < 3000 && failures < 5; ++round) {
    // Mostly small sets, now and then a large one where many patterns share keys; a large set
    // keeps only patterns that match few of the names, or it would match every name.
    const bool large = round % 100 == 0;
    const std::size_t size = large ? 400 : 1 + next() % 12;
    // The names come before the patterns because a large round chooses its patterns by how many of
    // these names they match.
    std::vector<std::string> names;
    for (int n = 0; n < 40; ++n)
      names.push_back(pick(name_pieces, 7));
    std::vector<std::string> texts;
    std::vector<GlobPattern> patterns;
    // Rejected texts do not count towards `size`; the loop draws again until enough are accepted.
    // `texts` and `patterns` grow together and stay paired.
    while (texts.size() < size) {
      std::string text = pick(pattern_pieces, 5);
      auto pattern = GlobPattern::compile(text);
      if (!pattern)
        continue;
      if (large && std::count_if(names.begin(), names.end(), [&](const std::string& name) {
                     return pattern->matches(name);
                   }) > 2) {
        continue;
      }
      texts.push_back(std::move(text));
      patterns.push_back(std::move(*pattern));
    }
    const GlobSet set(patterns);
    for (const std::string& name : names) {
      const bool expected = one_at_a_time(patterns, name);
      ++compared;
      // Counts the reference answer and not the set's, so the balance check at the end judges the
      // generated cases alone.
      matched += expected ? 1 : 0;
      if (set.matches(name) != expected) {
        ++failures;
        ADD_FAILURE() << "patterns " << joined(texts) << "name '" << name << "': expected "
                      << expected;
      }
    }
  }
  EXPECT_EQ(compared, 3000u * 40u);
  // Both answers are common, or the comparison would prove little.
  EXPECT_GT(matched, compared / 10);
  // With 3000 * 40 = 120000 comparisons, more than 12000 and fewer than 108000 have to be matches.
  EXPECT_LT(matched, compared - compared / 10);
}

}  // namespace
}  // namespace quorla::vault
