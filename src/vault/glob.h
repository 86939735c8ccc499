// Ignore patterns of the vault: shell-style globs matched against a bare file name, always
// case-insensitively over Unicode code points. A pattern is compiled once and then matched any
// number of times, from any thread.
//
// Syntax: `?` one character, `*` any run of characters, `[abc]` `[a-z]` a class, `[!a]` `[^a]`
// a negated class, `{a,b}` alternatives (not nested), `\x` a literal x, and `**` only as a whole
// path component (`**` alone matches any name, a leading `**/` may match nothing). A pattern that
// needs a "/" in the text can never match a file name, but it is still valid.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorla::vault {

class GlobPattern {
 public:
  // Fails with a short description when the pattern is malformed (an unclosed "[" or "{", a "}"
  // without "{", nested "{", a dangling backslash, "**" inside a component, a reversed range).
  static std::expected<GlobPattern, std::string> compile(std::string_view pattern);

  bool matches(std::string_view name) const;

  // The compiled form: a small program for a backtracking-free NFA simulation.
  struct CharClass {
    bool negated = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // inclusive, as written
  };
  struct Node {
    enum class Op : unsigned char { literal, any, char_class, split, jump, match };
    Op op;
    char32_t literal = 0;  // lower-cased
    std::size_t x = 0;     // class index, split's first branch or jump target
    std::size_t y = 0;     // split's second branch
  };

 private:
  friend class GlobSet;
  GlobPattern(std::vector<Node> program, std::vector<CharClass> classes);
  // `name` already decoded and lower-cased.
  bool matches_folded(const std::u32string& name) const;

  std::vector<Node> program_;
  std::vector<CharClass> classes_;
};

// Several compiled patterns; a name matches the set when it matches any of them.
class GlobSet {
 public:
  explicit GlobSet(std::vector<GlobPattern> patterns);

  bool matches(std::string_view name) const;
  std::size_t size() const { return patterns_.size(); }

 private:
  std::vector<GlobPattern> patterns_;
};

}  // namespace quorla::vault
