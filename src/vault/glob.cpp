#include "src/vault/glob.h"

#include <locale.h>
#include <wctype.h>

#include <variant>

#include "base/utf8.h"

namespace quorla::vault {
namespace {

// Case mapping from the C.UTF-8 locale, independent of the process's own locale. Without it
// (a system lacking that locale) only ASCII letters fold.
locale_t utf8_ctype() {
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

char32_t upper(char32_t cp) {
  if (cp < 0x80)
    return (cp >= 'a' && cp <= 'z') ? cp - ('a' - 'A') : cp;
  if (const locale_t locale = utf8_ctype())
    return static_cast<char32_t>(towupper_l(cp, locale));
  return cp;
}

std::u32string fold_all(std::string_view text) {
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
struct Alternatives;
using Item = std::variant<Literal, AnyChar, AnyRun, OptionalPrefix, ClassRef, Alternatives>;
using Sequence = std::vector<Item>;
struct Alternatives {
  std::vector<Sequence> choices;
};

class Parser {
 public:
  explicit Parser(std::string_view pattern) : text_(base::decode_utf8_lossy(pattern)) {}

  std::expected<Sequence, std::string> parse() {
    Sequence top;
    Alternatives group;
    bool in_group = false;
    auto current = [&]() -> Sequence& { return in_group ? group.choices.back() : top; };
    bool component_start = true;

    while (pos_ < text_.size()) {
      const char32_t cp = text_[pos_++];
      bool next_component_start = false;
      switch (cp) {
        case '\\':
          if (pos_ >= text_.size())
            return std::unexpected("dangling '\\'");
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
      if (cp == ']' && !first)
        break;
      first = false;
      if (cp == '\\') {
        if (pos_ >= text_.size())
          return std::unexpected("dangling '\\'");
        cp = text_[pos_++];
      }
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

class Emitter {
 public:
  std::vector<Node> finish(const Sequence& sequence) {
    emit(sequence);
    program_.push_back(Node{Op::match});
    return std::move(program_);
  }

 private:
  std::size_t add(Node node) {
    program_.push_back(node);
    return program_.size() - 1;
  }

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
  return GlobPattern(Emitter().finish(*sequence), parser.take_classes());
}

GlobPattern::GlobPattern(std::vector<Node> program, std::vector<CharClass> classes)
    : program_(std::move(program)), classes_(std::move(classes)) {}

bool GlobPattern::matches(std::string_view name) const {
  return matches_folded(fold_all(name));
}

bool GlobPattern::matches_folded(const std::u32string& name) const {
  // Simulates every branch at once, so the cost is linear in the name for any pattern.
  const std::size_t size = program_.size();
  std::vector<std::size_t> current, next;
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

GlobSet::GlobSet(std::vector<GlobPattern> patterns) : patterns_(std::move(patterns)) {}

bool GlobSet::matches(std::string_view name) const {
  if (patterns_.empty())
    return false;
  const std::u32string folded = fold_all(name);
  for (const GlobPattern& pattern : patterns_) {
    if (pattern.matches_folded(folded))
      return true;
  }
  return false;
}

}  // namespace quorla::vault
