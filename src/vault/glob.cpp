/*
 * Compiles glob patterns and tests names against one pattern or a whole set, ignoring case. A
 * pattern is parsed into items, which become a small program of nodes and a list of forms, each
 * with the literal text that names must start and end with. A single pattern runs its program over
 * the name. A set files the forms in an exact-name table and two tries, one read from the front
 * and one from the back, and runs a program only for candidates that the literal ends cannot
 * settle. Pattern literals and names must pass through the same folding, or equal text would not
 * compare equal. "*" and "?" also match "/".
 */
#include "src/vault/glob.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <optional>
#include <variant>

#include "base/utf8.h"

namespace quorla::vault {
namespace {

// Case mapping from the C.UTF-8 locale, independent of the process's own locale. Without it
// (a system lacking that locale) only ASCII letters fold.
locale_t utf8_ctype() {
  // Made on the first call and kept for the life of the process. If newlocale fails, the null
  // handle is kept too, and the callers test for it.
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return locale;
}

char32_t fold(char32_t cp) {
  if (cp < 0x80)
    return (cp >= 'A' && cp <= 'Z') ? cp + ('a' - 'A') : cp;
  if (const locale_t locale = utf8_ctype())
    return static_cast<char32_t>(towlower_l(cp, locale));
  return cp;
}

// The counterpart of fold, needed because character classes keep their bounds as written while
// names arrive folded.
char32_t upper(char32_t cp) {
  if (cp < 0x80)
    return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
  if (const locale_t locale = utf8_ctype())
    return static_cast<char32_t>(towupper_l(cp, locale));
  return cp;
}

std::u32string fold_all(std::string_view text) {
  // Most names are ASCII: each byte is its code point.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::u32string out(text.size(), U'\0');
    std::transform(text.begin(), text.end(), out.begin(),
                   [](char c) { return fold(static_cast<unsigned char>(c)); });
    return out;
  }
  // The parser decodes patterns with the same function, so a byte sequence that is not ASCII
  // becomes the same code points on both sides.
  std::u32string out = base::decode_utf8_lossy(text);
  for (char32_t& cp : out)
    cp = fold(cp);
  return out;
}

// The parsed pattern, before it becomes a program.
struct Literal {
  char32_t cp;
};
struct AnyChar {};
struct AnyRun {};
struct OptionalPrefix {};  // "**/": nothing, or any text that ends with "/"
struct ClassRef {
  std::size_t index;
};
// Declared ahead because an item can hold a group and a group holds sequences of items; the vector
// inside makes that recursion possible. The parser refuses nested groups, so it goes only one
// level deep.
struct Alternatives;
using Item = std::variant<Literal, AnyChar, AnyRun, OptionalPrefix, ClassRef, Alternatives>;
using Sequence = std::vector<Item>;
struct Alternatives {
  std::vector<Sequence> choices;
};

// Reads the pattern once from left to right. parse() comes first, then take_classes(), since the
// ClassRef items in the sequence are indexes into the table that take_classes() hands over.
class Parser {
 public:
  explicit Parser(std::string_view pattern) : text_(base::decode_utf8_lossy(pattern)) {}

  std::expected<Sequence, std::string> parse() {
    Sequence top;
    top.reserve(text_.size());
    Alternatives group;
    bool in_group = false;
    // Looked up again for each item, because a "{", "," or "}" changes the sequence that items go
    // to.
    auto current = [&]() -> Sequence& { return in_group ? group.choices.back() : top; };
    bool component_start = true;

    while (pos_ < text_.size()) {
      const char32_t cp = text_[pos_++];
      bool next_component_start = false;
      switch (cp) {
        case '\\':
          if (pos_ >= text_.size())
            return std::unexpected("dangling '\\'");
          // The escaped character loses its special meaning but is still folded, as names are:
          // "\*" matches a star and "\A" matches "a".
          current().push_back(Literal{fold(text_[pos_++])});
          break;
        case '?':
          current().push_back(AnyChar{});
          break;
        case '*':
          if (pos_ < text_.size() && text_[pos_] == '*') {
            ++pos_;
            const bool ends_component = pos_ >= text_.size() || text_[pos_] == '/';
            if (!component_start || !ends_component) {
              return std::unexpected("invalid use of **; must be one path component");
            }
            if (pos_ < text_.size()) {
              ++pos_;  // the "/" belongs to the optional prefix
              current().push_back(OptionalPrefix{});
              next_component_start = true;
            } else {
              current().push_back(AnyRun{});
            }
          } else {
            current().push_back(AnyRun{});
          }
          break;
        case '[': {
          auto index = parse_class();
          if (!index)
            return std::unexpected(index.error());
          current().push_back(ClassRef{*index});
          break;
        }
        case '{':
          if (in_group)
            return std::unexpected("nested alternate groups are not allowed");
          in_group = true;
          // A group starts with one empty choice, so "{}" matches empty text, and each "," adds
          // another: "{a,}" is "a" or nothing.
          group.choices.assign(1, Sequence{});
          break;
        case '}':
          if (!in_group)
            return std::unexpected("unopened alternate group; missing '{'");
          in_group = false;
          top.push_back(std::move(group));
          group = Alternatives{};
          break;
        case ',':
          if (in_group) {
            group.choices.emplace_back();
          } else {
            top.push_back(Literal{','});
          }
          break;
        case '/':
          current().push_back(Literal{'/'});
          next_component_start = true;
          break;
        default:
          current().push_back(Literal{fold(cp)});
          break;
      }
      component_start = next_component_start;
    }
    if (in_group)
      return std::unexpected("unclosed alternate group; missing '}'");
    return top;
  }

  std::vector<GlobPattern::CharClass> take_classes() { return std::move(classes_); }

 private:
  // Called after "["; leaves pos_ after the closing "]".
  std::expected<std::size_t, std::string> parse_class() {
    GlobPattern::CharClass cls;
    if (pos_ < text_.size() && (text_[pos_] == '!' || text_[pos_] == '^')) {
      cls.negated = true;
      ++pos_;
    }
    bool first = true;
    while (true) {
      if (pos_ >= text_.size())
        return std::unexpected("unclosed character class; missing ']'");
      char32_t cp = text_[pos_++];
      // A "]" in first place, also after "!" or "^", is a member and not the end: "[]a]" holds "]"
      // and "a".
      if (cp == ']' && !first)
        break;
      first = false;
      if (cp == '\\') {
        if (pos_ >= text_.size())
          return std::unexpected("dangling '\\'");
        cp = text_[pos_++];
      }
      // A single character is stored as a range of one, with both bounds equal. Bounds are not
      // folded here; in_class tries both cases of the name's character instead.
      char32_t last = cp;
      // "a-z" is a range unless the "-" is the class's last character.
      if (pos_ + 1 < text_.size() && text_[pos_] == '-' && text_[pos_ + 1] != ']') {
        pos_ += 1;
        last = text_[pos_++];
        if (last == '\\') {
          if (pos_ >= text_.size())
            return std::unexpected("dangling '\\'");
          last = text_[pos_++];
        }
        if (last < cp)
          return std::unexpected("invalid range in character class");
      }
      cls.ranges.emplace_back(cp, last);
    }
    classes_.push_back(std::move(cls));
    return classes_.size() - 1;
  }

  std::u32string text_;
  std::size_t pos_ = 0;
  std::vector<GlobPattern::CharClass> classes_;
};

using Node = GlobPattern::Node;
using Op = Node::Op;

// Turns items into nodes that are reached by index. Nodes refer to each other by index and not by
// pointer because program_ may move as it grows. A target that is not yet known is filled in once
// the nodes before it are written.
class Emitter {
 public:
  std::vector<Node> finish(const Sequence& sequence) {
    program_.reserve(3 * sequence.size() + 1);
    emit(sequence);
    program_.push_back(Node{Op::match});
    return std::move(program_);
  }

 private:
  std::size_t add(Node node) {
    program_.push_back(node);
    return program_.size() - 1;
  }

  // A loop of three nodes: the split either enters the "any" node, whose jump leads back to the
  // split, or leaves to whatever is added next.
  void emit_any_run() {
    const std::size_t split = add(Node{Op::split});
    add(Node{Op::any});
    add(Node{Op::jump, 0, split});
    program_[split].x = split + 1;
    program_[split].y = program_.size();
  }

  void emit(const Sequence& sequence) {
    for (const Item& item : sequence) {
      if (const auto* literal = std::get_if<Literal>(&item)) {
        add(Node{Op::literal, literal->cp});
      } else if (std::holds_alternative<AnyChar>(item)) {
        add(Node{Op::any});
      } else if (std::holds_alternative<AnyRun>(item)) {
        emit_any_run();
      } else if (std::holds_alternative<OptionalPrefix>(item)) {
        const std::size_t split = add(Node{Op::split});
        emit_any_run();
        add(Node{Op::literal, '/'});
        program_[split].x = split + 1;
        program_[split].y = program_.size();
      } else if (const auto* ref = std::get_if<ClassRef>(&item)) {
        add(Node{Op::char_class, 0, ref->index});
      } else {
        emit_alternatives(std::get<Alternatives>(item));
      }
    }
  }

  // For "{a,b}" the nodes are: 0 split to 1 or 3, 1 "a", 2 jump to 4, 3 "b", with 4 the first node
  // after the group. The last choice needs neither split nor jump, as it runs on into what
  // follows.
  void emit_alternatives(const Alternatives& group) {
    std::vector<std::size_t> exits;
    for (std::size_t i = 0; i < group.choices.size(); ++i) {
      const bool last = i + 1 == group.choices.size();
      const std::size_t split = last ? 0 : add(Node{Op::split});
      if (!last)
        program_[split].x = split + 1;
      emit(group.choices[i]);
      if (!last) {
        exits.push_back(add(Node{Op::jump}));
        program_[split].y = program_.size();
      }
    }
    for (std::size_t exit : exits)
      program_[exit].x = program_.size();
  }

  std::vector<Node> program_;
};

using Form = GlobPattern::Form;
using Shape = Form::Shape;

// Past this many spelled-out alternatives a pattern is filed by the literal ends it has as
// written, so that a pattern of many groups cannot make the set large.
constexpr std::size_t kMaxForms = 64;

template <typename T>
bool is(const Item& item) {
  return std::holds_alternative<T>(item);
}

// The literal text up to the first item that is not a literal, read from the front or the back.
std::u32string literal_run(const Sequence& items, bool from_end) {
  auto literal = [](const Item& item) { return std::get<Literal>(item).cp; };
  auto not_literal = [](const Item& item) { return !is<Literal>(item); };
  std::u32string text;
  if (from_end) {
    const auto last = std::find_if(items.rbegin(), items.rend(), not_literal);
    text.resize(static_cast<std::size_t>(last - items.rbegin()));
    // Filled from the back as well, so that the text keeps its reading order.
    std::transform(items.rbegin(), last, text.rbegin(), literal);
  } else {
    const auto last = std::find_if(items.begin(), items.end(), not_literal);
    text.resize(static_cast<std::size_t>(last - items.begin()));
    std::transform(items.begin(), last, text.begin(), literal);
  }
  return text;
}

// Every choice of the groups spelled out, or none when there would be more than kMaxForms.
std::optional<std::vector<Sequence>> spell_out(const Sequence& sequence) {
  std::vector<Sequence> out(1);
  for (const Item& item : sequence) {
    const auto* group = std::get_if<Alternatives>(&item);
    if (group == nullptr) {
      for (Sequence& head : out)
        head.push_back(item);
      continue;
    }
    // Checked before the copies are made. Six groups of two choices give 64 sequences and pass; a
    // seventh would give 128 and ends the spelling out.
    if (out.size() * group->choices.size() > kMaxForms)
      return std::nullopt;
    std::vector<Sequence> grown;
    grown.reserve(out.size() * group->choices.size());
    for (const Sequence& head : out) {
      for (const Sequence& choice : group->choices) {
        Sequence joined = head;
        joined.insert(joined.end(), choice.begin(), choice.end());
        grown.push_back(std::move(joined));
      }
    }
    out = std::move(grown);
  }
  return out;
}

// Drops items that cannot change what matches: "*" after "*", "**/" after "**/", and "**/"
// before "*" (nothing or a text ending in "/", then any text, is any text).
void simplify(Sequence& items) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (kept > 0) {
      Item& last = items[kept - 1];
      if (is<AnyRun>(items[i]) && (is<AnyRun>(last) || is<OptionalPrefix>(last))) {
        last = AnyRun{};
        continue;
      }
      if (is<OptionalPrefix>(items[i]) && is<OptionalPrefix>(last))
        continue;
    }
    // Skips moving an item onto itself while nothing has been dropped yet.
    if (kept != i)
      items[kept] = std::move(items[i]);
    ++kept;
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
}

// The shape of one alternative without groups.
Form form_of(const Sequence& items) {
  const auto others = std::count_if(items.begin(), items.end(),
                                    [](const Item& item) { return !is<Literal>(item); });
  std::u32string start = literal_run(items, false);
  std::u32string end = literal_run(items, true);
  if (others == 0)
    return Form{Shape::exact, std::move(start), {}};
  // With a single wildcard at one edge, the literal text alone decides the match. A lone "*" is
  // both first and last; it is taken as a prefix with empty text, which every name has.
  if (others == 1) {
    if (is<AnyRun>(items.back()))
      return Form{Shape::prefix, std::move(start), {}};
    if (is<AnyRun>(items.front()))
      return Form{Shape::suffix, {}, std::move(end)};
    if (is<OptionalPrefix>(items.front()))
      return Form{Shape::after_dirs, {}, std::move(end)};
  }
  // The two ends are necessary but not sufficient here: "img-*.png" gives "img-" and ".png", and
  // "a?c" gives "a" and "c", which "abbc" has too. Such a form is confirmed by running the
  // program.
  return Form{Shape::general, std::move(start), std::move(end)};
}

// Takes the parsed pattern apart: call it after the program is made.
std::vector<Form> forms_of(Sequence sequence) {
  std::vector<Form> forms;
  if (std::none_of(sequence.begin(), sequence.end(), is<Alternatives>)) {
    simplify(sequence);
    forms.push_back(form_of(sequence));
  } else if (auto choices = spell_out(sequence)) {
    forms.reserve(choices->size());
    for (Sequence& choice : *choices) {
      simplify(choice);
      forms.push_back(form_of(choice));
    }
  } else {
    // Text inside groups does not count here: the runs stop at the first and the last group, so
    // both ends hold for every choice.
    forms.push_back(
        Form{Shape::general, literal_run(sequence, false), literal_run(sequence, true)});
  }
  return forms;
}

std::u32string reversed(std::u32string text) {
  std::reverse(text.begin(), text.end());
  return text;
}

// The node fills the upper 32 bits and the code point the lower 32, so two different edges never
// share a key.
std::uint64_t edge_key(std::uint32_t node, char32_t cp) {
  return (static_cast<std::uint64_t>(node) << 32) | cp;
}

// `folded` must come from a folded name. With "[A-Z]" the character "q" is found through its upper
// case "Q"; negation applies after both tries, so "[!a]" refuses "A" as well as "a".
bool in_class(const GlobPattern::CharClass& cls, char32_t folded) {
  const char32_t other = upper(folded);
  bool found = false;
  for (const auto& [first, last] : cls.ranges) {
    if ((folded >= first && folded <= last) || (other >= first && other <= last)) {
      found = true;
      break;
    }
  }
  return found != cls.negated;
}

}  // namespace

std::expected<GlobPattern, std::string> GlobPattern::compile(std::string_view pattern) {
  Parser parser(pattern);
  auto sequence = parser.parse();
  if (!sequence)
    return std::unexpected(sequence.error());
  std::vector<Node> program = Emitter().finish(*sequence);
  std::vector<Form> forms = forms_of(std::move(*sequence));
  return GlobPattern(std::move(program), parser.take_classes(), std::move(forms));
}

GlobPattern::GlobPattern(std::vector<Node> program, std::vector<CharClass> classes,
                         std::vector<Form> forms)
    : program_(std::move(program)), classes_(std::move(classes)), forms_(std::move(forms)) {}

bool GlobPattern::matches(std::string_view name) const {
  return matches_folded(fold_all(name));
}

// `name` must be folded already. Each list holds the nodes that wait for the next character, and a
// name matches only if the match node is reached after its last character.
bool GlobPattern::matches_folded(const std::u32string& name) const {
  // Simulates every branch at once, so the cost is linear in the name for any pattern.
  const std::size_t size = program_.size();
  std::vector<std::size_t> current, next;
  // Holds the step at which each node was last added, so it needs no clearing between characters.
  // The check keeps nodes from being listed twice and ends the loops that jumps and splits form.
  std::vector<std::size_t> seen(size, static_cast<std::size_t>(-1));
  std::vector<std::size_t> stack;

  auto add_thread = [&](std::vector<std::size_t>& list, std::size_t start, std::size_t step) {
    stack.assign(1, start);
    while (!stack.empty()) {
      const std::size_t pc = stack.back();
      stack.pop_back();
      if (seen[pc] == step)
        continue;
      seen[pc] = step;
      const Node& node = program_[pc];
      if (node.op == Op::jump) {
        stack.push_back(node.x);
      } else if (node.op == Op::split) {
        stack.push_back(node.y);
        stack.push_back(node.x);
      } else {
        list.push_back(pc);
      }
    }
  };

  add_thread(current, 0, 0);
  for (std::size_t i = 0; i < name.size() && !current.empty(); ++i) {
    const char32_t cp = name[i];
    next.clear();
    for (std::size_t pc : current) {
      const Node& node = program_[pc];
      const bool accepts = (node.op == Op::literal && node.literal == cp) || node.op == Op::any ||
                           (node.op == Op::char_class && in_class(classes_[node.x], cp));
      // The node pc + 1 exists, because the match node is last in the program and accepts no
      // character.
      if (accepts)
        add_thread(next, pc + 1, i + 1);
    }
    current.swap(next);
  }
  for (std::size_t pc : current) {
    if (program_[pc].op == Op::match)
      return true;
  }
  return false;
}

// Exact, prefix, suffix and after-directories forms are decided by lookup alone. General forms are
// stored as candidates, with the indexes of their pattern and form, for confirms() to check.
GlobSet::GlobSet(std::vector<GlobPattern> patterns) : patterns_(std::move(patterns)) {
  for (std::uint32_t p = 0; p < patterns_.size(); ++p) {
    const std::vector<Form>& forms = patterns_[p].forms_;
    for (std::uint32_t f = 0; f < forms.size(); ++f) {
      const Form& form = forms[f];
      switch (form.shape) {
        case Shape::exact:
          exact_.insert(form.start);
          break;
        case Shape::prefix:
          prefixes_.mark(prefixes_.insert(form.start));
          break;
        case Shape::suffix:
          suffixes_.mark(suffixes_.insert(reversed(form.end)));
          break;
        case Shape::after_dirs:
          exact_.insert(form.end);
          suffixes_.mark(suffixes_.insert(reversed(U"/" + form.end)));
          break;
        case Shape::general: {
          // Filed under the longer literal end, which fewer names share.
          const Candidate candidate{p, f};
          if (!form.start.empty() && form.start.size() >= form.end.size()) {
            prefixes_.add_candidate(prefixes_.insert(form.start), candidate);
          } else if (!form.end.empty()) {
            suffixes_.add_candidate(suffixes_.insert(reversed(form.end)), candidate);
          } else {
            // No literal text at either end, as in "*a*", so this candidate is tried on each name
            // that the lookups have not settled.
            unfiled_.push_back(candidate);
          }
          break;
        }
      }
    }
  }
}

bool GlobSet::matches(std::string_view name) const {
  if (patterns_.empty())
    return false;
  // An empty prefix, as from "*", sits at the root and matches any name, so the name need not even
  // be folded.
  if (prefixes_.marked_root())
    return true;
  const std::u32string folded = fold_all(name);
  if (exact_.contains(folded))
    return true;
  if (prefixes_.walk(folded, false, *this) || suffixes_.walk(folded, true, *this))
    return true;
  return std::any_of(unfiled_.begin(), unfiled_.end(),
                     [&](Candidate candidate) { return confirms(candidate, folded); });
}

// The cheap tests on the ends come before the program run. The length test keeps the ends from
// overlapping: "ab*b" needs three characters, so "ab" fails although it starts with "ab" and ends
// with "b".
bool GlobSet::confirms(Candidate candidate, const std::u32string& name) const {
  const GlobPattern& pattern = patterns_[candidate.pattern];
  const Form& form = pattern.forms_[candidate.form];
  return name.size() >= form.start.size() + form.end.size() && name.starts_with(form.start) &&
         name.ends_with(form.end) && pattern.matches_folded(name);
}

std::uint32_t GlobSet::Trie::insert(std::u32string_view key) {
  std::uint32_t node = 0;
  for (const char32_t cp : key) {
    // The index offered is that of the node about to be appended, so the node must be added
    // exactly when the edge is new. Keys with a common beginning share their nodes.
    const auto [edge, added] =
        edges_.try_emplace(edge_key(node, cp), static_cast<std::uint32_t>(nodes_.size()));
    if (added)
      nodes_.emplace_back();
    node = edge->second;
  }
  return node;
}

// Follows the name from its first character, or from its last when `backwards`, which fits the
// reversed keys of the suffix trie. It stops at the first node with no edge for the next
// character, so the cost does not grow with the number of keys, apart from the candidates met.
bool GlobSet::Trie::walk(const std::u32string& name, bool backwards, const GlobSet& set) const {
  std::uint32_t node = 0;
  for (std::size_t i = 0;; ++i) {
    const Node& here = nodes_[node];
    if (here.whole)
      return true;
    for (const Candidate candidate : here.candidates) {
      if (set.confirms(candidate, name))
        return true;
    }
    // Tested after the node is examined, so that a key as long as the whole name, or an empty name
    // at the root, is still seen.
    if (i == name.size())
      return false;
    const char32_t cp = backwards ? name[name.size() - 1 - i] : name[i];
    const auto edge = edges_.find(edge_key(node, cp));
    if (edge == edges_.end())
      return false;
    node = edge->second;
  }
}

}  // namespace quorla::vault
