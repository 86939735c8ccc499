// Ignore patterns of the vault: shell-style globs matched against a bare file name, always
// case-insensitively over Unicode code points. A pattern is compiled once and then matched any
// number of times, from any thread.
//
// Syntax: `?` one character, `*` any run of characters, `[abc]` `[a-z]` a class, `[!a]` `[^a]`
// a negated class, `{a,b}` alternatives (not nested), `\x` a literal x, and `**` only as a whole
// path component (`**` alone matches any name, a leading `**/` may match nothing). A pattern that
// needs a "/" in the text can never match a file name, but it is still valid.
//
// A set files each pattern under the literal text its matches must begin or end with, so that a
// name is tested against the few patterns that can match it rather than against all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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
  // One alternative of the pattern (each choice of its "{...}" groups spelled out) by the shape
  // of its matches, over lower-cased text. The pattern matches exactly the names that one of its
  // forms matches; a general form only names what a match must begin and end with.
  struct Form {
    enum class Shape : unsigned char {
      exact,       // the name is `start`
      prefix,      // the name begins with `start`
      suffix,      // the name ends with `end`
      after_dirs,  // the name is `end` or ends with "/" and `end` (a leading "**/")
      general,     // the name begins with `start` and ends with `end`, and the program matches
    };
    Shape shape;
    std::u32string start;
    std::u32string end;
  };

 private:
  friend class GlobSet;
  GlobPattern(std::vector<Node> program, std::vector<CharClass> classes, std::vector<Form> forms);
  // `name` already decoded and lower-cased.
  bool matches_folded(const std::u32string& name) const;

  std::vector<Node> program_;
  std::vector<CharClass> classes_;
  std::vector<Form> forms_;
};

// Several compiled patterns; a name matches the set when it matches any of them. The cost of a
// match grows with the name's length and with the number of general patterns that share its
// literal start or end, not with the number of patterns.
class GlobSet {
 public:
  explicit GlobSet(std::vector<GlobPattern> patterns);

  bool matches(std::string_view name) const;
  std::size_t size() const { return patterns_.size(); }

 private:
  // A general form to try: its literal ends are checked, then the pattern's program runs.
  struct Candidate {
    std::uint32_t pattern;
    std::uint32_t form;
  };
  // Literal keys read one code point at a time, from the front (prefixes) or from the back
  // (suffixes, stored reversed).
  class Trie {
   public:
    // The node of `key`, made as needed.
    std::uint32_t insert(std::u32string_view key);
    void mark(std::uint32_t node) { nodes_[node].whole = true; }
    void add_candidate(std::uint32_t node, Candidate candidate) {
      nodes_[node].candidates.push_back(candidate);
    }
    bool marked_root() const { return nodes_[0].whole; }

    // Follows `name` (from its end when `backwards`) through the keys it begins with: true at
    // the first key that matches by itself or with a candidate that `set` confirms.
    bool walk(const std::u32string& name, bool backwards, const GlobSet& set) const;

   private:
    struct Node {
      bool whole = false;  // a key that matches by itself
      std::vector<Candidate> candidates;
    };
    std::vector<Node> nodes_ = std::vector<Node>(1);
    std::unordered_map<std::uint64_t, std::uint32_t> edges_;  // node << 21 | code point
  };

  bool confirms(Candidate candidate, const std::u32string& name) const;

  std::vector<GlobPattern> patterns_;
  std::unordered_set<std::u32string> exact_;
  Trie prefixes_;
  Trie suffixes_;
  std::vector<Candidate> unfiled_;  // general forms without a literal start or end
};

}  // namespace quorla::vault
