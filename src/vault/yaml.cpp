/*
 * Turns YAML text into Value trees by pulling libyaml's events one at a time and assembling nodes
 * from them, without libyaml's own document tree. ParserLease hands Builder a parser set to the
 * text. Builder keeps a stack of open containers, and add places each finished scalar, alias copy
 * or closed container into the one on top or makes it the document's root. Plain scalars get their
 * type from type_plain_scalar. Between calls only a ParserScratch carries state: its parser is
 * reset and changed by each parse without a lock, so it serves one parse at a time.
 */
#include "src/vault/yaml.h"

#include <fmt/format.h>
#include <yaml.h>

#include <locale.h>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace quorla::vault::yaml {

// Linear search that answers null both for a missing key and for a value that is no mapping. A key
// with a tag never matches, even when its text is equal. The pointer leads into the mapping's own
// entry, so it holds only until that mapping changes.
const Value* Value::find(std::string_view key) const {
  const Mapping* mapping = as_mapping();
  if (mapping == nullptr)
    return nullptr;
  for (const Entry& entry : *mapping) {
    const std::string* text = entry.key.as_string();
    if (text != nullptr && *text == key && entry.key.tag().empty())
      return &entry.value;
  }
  return nullptr;
}

bool operator==(const Value& a, const Value& b) {
  return a.data_ == b.data_ && a.tag_ == b.tag_;
}

namespace {

// Empty text gives false, so callers need no separate check for a lone sign or a bare prefix. The
// cast to unsigned char is needed because the ctype functions are undefined for negative values.
bool all_of(std::string_view text, int (*predicate)(int)) {
  if (text.empty())
    return false;
  for (char c : text) {
    if (!predicate(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

int is_octal(int c) {
  return c >= '0' && c <= '7';
}

// Digits in the given base that fit a signed 64-bit integer.
std::optional<std::int64_t> parse_unsigned(std::string_view digits, int base) {
  // The callers have already checked that each character is a digit of the base; nothing here
  // rejects a stray one.
  std::uint64_t value = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (char c : digits) {
    // Letters count from 10 in either case: 'f' and 'F' both give 15.
    int digit = std::isdigit(static_cast<unsigned char>(c))
                    ? c - '0'
                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    // Tests before multiplying, so value never passes the limit. In base 10 with value
    // 922337203685477580, a next digit 7 passes, because (kMax - 7) / 10 is that same number,
    // while 8 gives a quotient one smaller and is refused.
    if (value > (kMax - static_cast<std::uint64_t>(digit)) / static_cast<std::uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  return static_cast<std::int64_t>(value);
}

// Takes an optional minus but no plus, which type_plain_scalar handles itself. Leading zeros are
// allowed and do not mean octal: "017" is 17.
std::optional<std::int64_t> parse_decimal(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (!all_of(digits, isdigit))
    return std::nullopt;
  std::uint64_t value = 0;
  // The negative range reaches one further than the positive one, so -9223372036854775808 is
  // accepted while 9223372036854775808 is not.
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  for (char c : digits) {
    auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (limit - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  // Negates while still unsigned: for a magnitude of 2^63 the result wraps to the bit pattern of
  // the smallest integer, where negating a signed value would overflow.
  if (negative)
    return static_cast<std::int64_t>(0 - value);
  return static_cast<std::int64_t>(value);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Decimal floats ("1.5", ".5", "1.", "1e5", "-2.5E-3"), checked here because strtod accepts
// more (hex floats, "nan(...)").
bool is_decimal_float(std::string_view text) {
  // The position is shared with the lambda below, which moves it past a run of digits and returns
  // the run's length. A sign must already be stripped by the caller.
  std::size_t i = 0;
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i;
    return i - start;
  };
  std::size_t whole = digits();
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough, so "1." and ".5" pass while "." and ".e5"
  // fail.
  if (whole + fraction == 0)
    return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
      ++i;
    if (digits() == 0)
      return false;
  }
  // Anything left over, as in "1.5x" or "1.2.3", makes it no number.
  return i == text.size();
}

// strtod in the "C" locale: the process locale may use another decimal point.
double c_strtod(const std::string& text) {
  // Made once, on the first call, and kept for the life of the process.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return strtod_l(text.c_str(), nullptr, c_locale);
}

// Also catches integers too large for parse_decimal: "9223372036854775808" comes back as a double
// and loses exactness. A decimal beyond the range of double, such as "1e999", becomes infinity.
std::optional<double> parse_float(std::string_view text) {
  bool negative = false;
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  // Without the dot, any letter case counts, so a plain Infinity is a number and not text; with
  // the dot, only these three spellings do.
  if (iequals(rest, "inf") || iequals(rest, "infinity") || rest == ".inf" || rest == ".Inf" ||
      rest == ".INF") {
    return negative ? -kInf : kInf;
  }
  // The sign is dropped, so "-nan" and "nan" give the same bits and count as the same mapping key.
  if (iequals(rest, "nan") || rest == ".nan" || rest == ".NaN" || rest == ".NAN")
    return kNan;
  if (!is_decimal_float(rest))
    return std::nullopt;
  // Passes the whole text, sign included, so the negative flag matters only for infinity.
  return c_strtod(std::string(text));
}

bool is_core_scalar_tag(std::string_view tag) {
  return tag == "tag:yaml.org,2002:null" || tag == "tag:yaml.org,2002:bool" ||
         tag == "tag:yaml.org,2002:int" || tag == "tag:yaml.org,2002:float";
}

// An identity for a mapping key: equal keys (whatever their spelling) give equal texts.
void append_canonical(std::string& out, const Value& value) {
  // The length in front marks where the tag ends, so a tag's characters cannot be mistaken for the
  // content that follows.
  if (!value.tag().empty())
    out += fmt::format("!{}:{}", value.tag().size(), value.tag());
  switch (value.kind()) {
    case Value::Kind::Null:
      out += 'n';
      break;
    case Value::Kind::Bool:
      out += *value.as_bool() ? 't' : 'f';
      break;
    case Value::Kind::Int:
      out += fmt::format("i{};", *value.as_int());
      break;
    case Value::Kind::Float:
      // Uses the bits, so a NaN key equals itself and 0.0 differs from -0.0; comparing as numbers
      // would do the opposite in both cases.
      out += fmt::format("d{:x};", std::bit_cast<std::uint64_t>(*value.as_float()));
      break;
    case Value::Kind::String:
      // The length keeps neighbouring texts apart: ["ab", "c"] gives "[s2:abs1:c]" and ["a", "bc"]
      // gives "[s1:as2:bc]", though the joined letters are the same.
      out += fmt::format("s{}:", value.as_string()->size());
      out += *value.as_string();
      break;
    case Value::Kind::Sequence:
      out += '[';
      for (const Value& item : *value.as_sequence())
        append_canonical(out, item);
      out += ']';
      break;
    // Entries go out in their written order, so two mappings used as keys with the same entries in
    // another order count as different.
    case Value::Kind::Mapping:
      out += '{';
      for (const Entry& entry : *value.as_mapping()) {
        append_canonical(out, entry.key);
        append_canonical(out, entry.value);
      }
      out += '}';
      break;
  }
}

// Equal identities, without building them: the same tag, kind and content, floats by their bits.
bool same_identity(const Value& a, const Value& b) {
  // Must give the same answer as comparing two append_canonical texts, because is_repeated_key
  // moves from one to the other as a mapping grows. A change to either belongs in both.
  if (a.kind() != b.kind() || a.tag() != b.tag())
    return false;
  switch (a.kind()) {
    case Value::Kind::Null:
      return true;
    case Value::Kind::Bool:
      return *a.as_bool() == *b.as_bool();
    case Value::Kind::Int:
      return *a.as_int() == *b.as_int();
    case Value::Kind::Float:
      return std::bit_cast<std::uint64_t>(*a.as_float()) ==
             std::bit_cast<std::uint64_t>(*b.as_float());
    case Value::Kind::String:
      return *a.as_string() == *b.as_string();
    case Value::Kind::Sequence: {
      const Sequence &x = *a.as_sequence(), &y = *b.as_sequence();
      if (x.size() != y.size())
        return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!same_identity(x[i], y[i]))
          return false;
      }
      return true;
    }
    case Value::Kind::Mapping: {
      const Mapping &x = *a.as_mapping(), &y = *b.as_mapping();
      if (x.size() != y.size())
        return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!same_identity(x[i].key, y[i].key) || !same_identity(x[i].value, y[i].value))
          return false;
      }
      return true;
    }
  }
  return false;
}

// What a new sequence and a new mapping make room for.
constexpr std::size_t kFirstItems = 4;
constexpr std::size_t kFirstEntries = 16;

// Up to this many keys a mapping's new key is compared with each earlier one; past it the
// identities go into a hash set.
constexpr std::size_t kDirectKeyComparisons = 16;

// For parsers made with new: yaml_parser_delete frees what the parser holds but not the struct
// itself.
struct ParserDeleter {
  void operator()(yaml_parser_t* parser) const {
    yaml_parser_delete(parser);
    delete parser;
  }
};

// Frees the strings libyaml allocated for one event. Text must be copied out of the event before
// the guard goes. The zeroed start makes the delete harmless when no event was filled in.
class EventGuard {
 public:
  yaml_event_t event{};
  ~EventGuard() { yaml_event_delete(&event); }
};

// A node that is complete, with what anchors and depth checks need to know of it.
struct Built {
  Value value;
  // Counts the node itself and everything below it, while height counts container levels, 0 for a
  // scalar. For [a, [b]] that is 4 nodes and height 2.
  std::size_t nodes = 1;
  std::size_t height = 0;
};

// A container whose end event has not come yet. Its nodes and height start at 1 for the container
// itself and grow as add attaches children.
struct Frame {
  Value container;
  // Set between a key's arrival and its value's, which is how add tells the two apart; stays empty
  // for a sequence.
  std::optional<Value> pending_key;
  // The keys' identities, once the mapping is large enough to hash them.
  std::unordered_set<std::string> keys;
  // Registered only when the container closes, so an alias inside it cannot refer to the container
  // itself.
  std::string anchor;
  std::size_t nodes = 1;
  std::size_t height = 1;
};

// Meant for one run: the stack and the node counters are never reset. It borrows the parser, which
// must outlive it.
class Builder {
 public:
  // `parser` is set to the text, or null when none could be made.
  Builder(yaml_parser_t* parser, const Limits& limits) : limits_(limits), parser_(parser) {}

  // With `keep_first_only`, later documents are read (and must be well-formed) but not kept.
  std::expected<std::vector<Value>, Error> run(bool keep_first_only) {
    if (!parser_)
      return std::unexpected(Error{"cannot initialise the YAML parser"});
    std::vector<Value> documents;
    std::optional<Value> root;
    while (true) {
      EventGuard guard;
      if (yaml_parser_parse(parser_, &guard.event) == 0)
        return std::unexpected(parse_error());
      yaml_event_t& event = guard.event;
      switch (event.type) {
        case YAML_STREAM_START_EVENT:
        case YAML_NO_EVENT:
          break;
        case YAML_STREAM_END_EVENT:
          return documents;
        case YAML_DOCUMENT_START_EVENT:
          // Anchors reach only to the end of their document. The node counters are not reset here,
          // so the copy limit covers the whole text.
          anchors_.clear();
          root.reset();
          break;
        case YAML_DOCUMENT_END_EVENT:
          if (!keep_first_only || documents.empty())
            documents.push_back(root ? std::move(*root) : Value());
          break;
        case YAML_SCALAR_EVENT: {
          if (auto ok = add(scalar(event), anchor_of(event.data.scalar.anchor), root); !ok) {
            return std::unexpected(ok.error());
          }
          break;
        }
        case YAML_ALIAS_EVENT: {
          auto built = alias(reinterpret_cast<const char*>(event.data.alias.anchor));
          if (!built)
            return std::unexpected(built.error());
          // The empty anchor matters: the copy was already charged in alias, and add would charge
          // it again under a name.
          if (auto ok = add(std::move(*built), {}, root); !ok)
            return std::unexpected(ok.error());
          break;
        }
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT: {
          bool is_sequence = event.type == YAML_SEQUENCE_START_EVENT;
          // Checked before the push, so the stack never grows past the limit: with max_depth 2, a
          // third nested container is refused.
          if (stack_.size() + 1 > limits_.max_depth) {
            return std::unexpected(Error{"nesting is deeper than the limit"});
          }
          ++direct_nodes_;
          Frame frame;
          frame.container = is_sequence ? Value(Sequence{}) : Value(Mapping{});
          // Room for a front matter's usual fields at once, instead of growing step by step.
          if (is_sequence)
            frame.container.as_sequence()->reserve(kFirstItems);
          else
            frame.container.as_mapping()->reserve(kFirstEntries);
          const yaml_char_t* tag =
              is_sequence ? event.data.sequence_start.tag : event.data.mapping_start.tag;
          const yaml_char_t* anchor =
              is_sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor;
          if (tag != nullptr) {
            std::string_view tag_text = reinterpret_cast<const char*>(tag);
            // The standard collection tags say nothing new, so they are dropped; otherwise a list
            // written with !!seq would compare unequal to the same list without it.
            if (tag_text != "tag:yaml.org,2002:seq" && tag_text != "tag:yaml.org,2002:map" &&
                tag_text != "!") {
              frame.container.set_tag(std::string(tag_text));
            }
          }
          frame.anchor = anchor_of(anchor);
          stack_.push_back(std::move(frame));
          break;
        }
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT: {
          // The frame must leave the stack before add runs, since add attaches the node to
          // whatever is on top, which now is the parent.
          Frame frame = std::move(stack_.back());
          stack_.pop_back();
          Built built{std::move(frame.container), frame.nodes, frame.height};
          if (auto ok = add(std::move(built), std::move(frame.anchor), root); !ok) {
            return std::unexpected(ok.error());
          }
          break;
        }
      }
    }
  }

 private:
  struct Anchored {
    Value value;
    std::size_t nodes;
    std::size_t height;
  };

  static std::string anchor_of(const yaml_char_t* anchor) {
    return anchor == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(anchor));
  }

  Error parse_error() const {
    const yaml_parser_t& p = *parser_;
    std::string problem = p.problem != nullptr ? p.problem : "malformed YAML";
    // libyaml counts lines and columns from zero, hence the + 1 for the reader.
    std::string text = fmt::format("{} at line {} column {}", problem, p.problem_mark.line + 1,
                                   p.problem_mark.column + 1);
    if (p.context != nullptr) {
      text += fmt::format(", {} at line {} column {}", p.context, p.context_mark.line + 1,
                          p.context_mark.column + 1);
    }
    return Error{std::move(text)};
  }

  Built scalar(const yaml_event_t& event) {
    ++direct_nodes_;
    const auto& data = event.data.scalar;
    // Takes the length from the event, because a scalar may contain a NUL byte.
    std::string_view text(reinterpret_cast<const char*>(data.value), data.length);
    std::string_view tag = data.tag != nullptr ? reinterpret_cast<const char*>(data.tag) : "";
    bool plain = data.style == YAML_PLAIN_SCALAR_STYLE;
    // Quoting decides: a plain 5 becomes an integer, while "5" in quotes stays text.
    if (tag.empty())
      return Built{plain ? type_plain_scalar(text) : Value(text)};
    if (tag == "!" || tag == "tag:yaml.org,2002:str")
      return Built{Value(text)};
    // The tag is dropped and the text decides the type, even in quotes: !!int "5" is the integer
    // 5, while !!int abc stays text and !!float 1 is an integer.
    if (is_core_scalar_tag(tag))
      return Built{type_plain_scalar(text)};
    // Other tags stay on the value, which is typed as if untagged: !x 5 is the integer 5 with the
    // tag !x.
    Value value = plain ? type_plain_scalar(text) : Value(text);
    value.set_tag(std::string(tag));
    return Built{std::move(value)};
  }

  std::expected<Built, Error> alias(const char* name) {
    auto found = anchors_.find(name == nullptr ? std::string() : std::string(name));
    if (found == anchors_.end()) {
      return std::unexpected(Error{fmt::format("unknown anchor '{}'", name ? name : "")});
    }
    const Anchored& anchored = found->second;
    // The copy's own levels come on top of the open ones. With max_depth 3 and two containers
    // open, an anchored value of height 2 would reach 4 and is refused. Both limits are tested
    // before the copy is made.
    if (stack_.size() + anchored.height > limits_.max_depth) {
      return std::unexpected(Error{"nesting is deeper than the limit"});
    }
    if (!charge_copy(anchored.nodes)) {
      return std::unexpected(Error{"aliases expand to more nodes than the limit"});
    }
    return Built{anchored.value, anchored.nodes, anchored.height};
  }

  // The allowance grows with the nodes actually written: with max_copied_nodes 100 and 20 written
  // nodes, 120 copies pass and the next one fails. This stops aliases of aliases from doubling the
  // tree at each step.
  bool charge_copy(std::size_t nodes) {
    copied_nodes_ += nodes;
    return copied_nodes_ <= limits_.max_copied_nodes + direct_nodes_;
  }

  std::expected<void, Error> add(Built built, std::string anchor, std::optional<Value>& root) {
    // Keeping an anchored node costs a copy too, so it is charged like an alias: a three-node list
    // with an anchor and two aliases costs 9. This must come before the moves below, which empty
    // the value.
    if (!anchor.empty()) {
      if (!charge_copy(built.nodes)) {
        return std::unexpected(Error{"aliases expand to more nodes than the limit"});
      }
      // A name used again takes the new value from here on; aliases already expanded keep their
      // copies.
      anchors_.insert_or_assign(std::move(anchor),
                                Anchored{built.value, built.nodes, built.height});
    }
    if (stack_.empty()) {
      root = std::move(built.value);
      return {};
    }
    Frame& parent = stack_.back();
    parent.nodes += built.nodes;
    // A parent is one level higher than its highest child, whatever order the children come in.
    parent.height = std::max(parent.height, built.height + 1);
    if (Sequence* sequence = parent.container.as_sequence()) {
      sequence->push_back(std::move(built.value));
      return {};
    }
    Mapping* mapping = parent.container.as_mapping();
    if (!parent.pending_key) {
      // Checked as the key arrives, before its value is read, so a duplicate fails the parse
      // instead of replacing or hiding the earlier entry.
      if (is_repeated_key(parent, *mapping, built.value))
        return std::unexpected(Error{"duplicate key in a mapping"});
      parent.pending_key = std::move(built.value);
      return {};
    }
    mapping->push_back(Entry{std::move(*parent.pending_key), std::move(built.value)});
    parent.pending_key.reset();
    return {};
  }

  // Whether `key` repeats a key of the mapping, whose entries are complete (a key waits for its
  // value only when it is the pending one, and then no key arrives).
  static bool is_repeated_key(Frame& frame, const Mapping& mapping, const Value& key) {
    if (mapping.size() < kDirectKeyComparisons) {
      for (const Entry& entry : mapping) {
        if (same_identity(entry.key, key))
          return true;
      }
      return false;
    }
    // Filled once, when the 17th key arrives and 16 entries are complete; later keys are added by
    // the insert below. An identity is never empty and the mapping has entries here, so an empty
    // set can only mean it was not filled yet.
    if (frame.keys.empty()) {
      for (const Entry& entry : mapping) {
        std::string identity;
        append_canonical(identity, entry.key);
        frame.keys.insert(std::move(identity));
      }
    }
    std::string identity;
    append_canonical(identity, key);
    return !frame.keys.insert(std::move(identity)).second;
  }

  Limits limits_;
  yaml_parser_t* parser_;
  // Open containers, outermost first; its size is the current depth.
  std::vector<Frame> stack_;
  std::unordered_map<std::string, Anchored> anchors_;
  std::size_t direct_nodes_ = 0;
  std::size_t copied_nodes_ = 0;
};

// libyaml has no way to start a used parser on a new text, so one is made ready again by hand
// as yaml_parser_initialize leaves a new one: the tokens and tag directives it still holds are
// freed as yaml_parser_delete frees them, every field is cleared, and the buffers, queue and
// stacks it allocated come back empty. That follows the layout of one release, so only that
// release's parsers are reused.
bool reusable_release() {
  // Asks the library in use at run time, which can differ from the headers this was built with.
  int major = 0, minor = 0, patch = 0;
  yaml_get_version(&major, &minor, &patch);
  return major == 0 && minor == 2 && patch == 5;
}

void make_ready_again(yaml_parser_t& parser) {
  // Both loops must run before the memset, which would lose the only pointers to these
  // allocations. Tokens and directives are left over when a parse stopped at an error.
  while (parser.tokens.head != parser.tokens.tail)
    yaml_token_delete(parser.tokens.head++);
  while (parser.tag_directives.top != parser.tag_directives.start) {
    --parser.tag_directives.top;
    std::free(parser.tag_directives.top->handle);
    std::free(parser.tag_directives.top->prefix);
  }
  const auto raw_buffer = parser.raw_buffer;
  const auto buffer = parser.buffer;
  const auto tokens = parser.tokens;
  const auto indents = parser.indents;
  const auto simple_keys = parser.simple_keys;
  const auto states = parser.states;
  const auto marks = parser.marks;
  const auto tag_directives = parser.tag_directives;
  // Also clears the error state, the input and the encoding. libyaml allows the latter two to be
  // set only once per parser, so ParserLease can set them again only after this.
  std::memset(&parser, 0, sizeof parser);
  // The last two pointers, where reading and filling stand, go back to the start, so the buffer is
  // empty but keeps its memory.
  parser.raw_buffer = {raw_buffer.start, raw_buffer.end, raw_buffer.start, raw_buffer.start};
  parser.buffer = {buffer.start, buffer.end, buffer.start, buffer.start};
  parser.tokens = {tokens.start, tokens.end, tokens.start, tokens.start};
  parser.indents = {indents.start, indents.end, indents.start};
  parser.simple_keys = {simple_keys.start, simple_keys.end, simple_keys.start};
  parser.states = {states.start, states.end, states.start};
  parser.marks = {marks.start, marks.end, marks.start};
  parser.tag_directives = {tag_directives.start, tag_directives.end, tag_directives.start};
}

}  // namespace

struct ParserScratch::Parser {
  yaml_parser_t parser{};
  // Guards the destructor, and after a failed initialisation stays false so that the next lease
  // tries again.
  bool initialized = false;
  bool used = false;
  ~Parser() {
    if (initialized)
      yaml_parser_delete(&parser);
  }
};

// Defined here, where Parser is a complete type, because destroying the pointer to it needs its
// full definition.
ParserScratch::ParserScratch() = default;
ParserScratch::~ParserScratch() = default;

// A parser set to one text for one parse: the scratch's own where it can be reused, else one of
// its own.
class ParserLease {
 public:
  // libyaml keeps a pointer to the text instead of copying it, so the text must outlive the parse.
  // A second lease on the same scratch resets the parser under the first, so they must not
  // overlap.
  ParserLease(std::string_view text, ParserScratch* scratch) {
    static const bool reusable = reusable_release();
    if (scratch != nullptr && reusable) {
      if (!scratch->parser_)
        scratch->parser_ = std::make_unique<ParserScratch::Parser>();
      ParserScratch::Parser& kept = *scratch->parser_;
      if (!kept.initialized) {
        kept.initialized = yaml_parser_initialize(&kept.parser) != 0;
        kept.used = false;
      } else if (kept.used) {
        make_ready_again(kept.parser);
      }
      if (kept.initialized) {
        kept.used = true;
        parser_ = &kept.parser;
      }
    } else {
      owned_.reset(new yaml_parser_t);
      if (yaml_parser_initialize(owned_.get()) == 0) {
        // Released from the owner first, so that ParserDeleter does not run yaml_parser_delete on
        // a parser that was never initialised. The null pointer left in parser_ becomes an error
        // in Builder::run.
        delete owned_.release();
      } else {
        parser_ = owned_.get();
      }
    }
    if (parser_ != nullptr) {
      yaml_parser_set_input_string(parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                   text.size());
      // Fixes the encoding, so libyaml does not guess UTF-16 from the first bytes.
      yaml_parser_set_encoding(parser_, YAML_UTF8_ENCODING);
    }
  }

  yaml_parser_t* get() const { return parser_; }

 private:
  std::unique_ptr<yaml_parser_t, ParserDeleter> owned_;
  yaml_parser_t* parser_ = nullptr;
};

namespace {

std::expected<std::vector<Value>, Error> parse_with(std::string_view text, ParserScratch* scratch,
                                                    const Limits& limits, bool keep_first_only) {
  // Named so that it lives until run returns; the Builder holds only the bare pointer.
  ParserLease lease(text, scratch);
  return Builder(lease.get(), limits).run(keep_first_only);
}

std::expected<std::optional<Value>, Error> first_document(std::string_view text,
                                                          ParserScratch* scratch,
                                                          const Limits& limits) {
  auto documents = parse_with(text, scratch, limits, true);
  if (!documents)
    return std::unexpected(documents.error());
  // Text without a document, such as an empty one, gives no value, which differs from a document
  // holding null, such as "~".
  if (documents->empty())
    return std::optional<Value>();
  return std::optional<Value>(std::move(documents->front()));
}

}  // namespace

Value type_plain_scalar(std::string_view text) {
  // Only the lower-case prefix counts: "0x1F" is 31 and "0X1F" is text. A number too large for 64
  // signed bits falls through the later tests and ends as text.
  if (text.size() > 2 && text.starts_with("0x") && all_of(text.substr(2), isxdigit)) {
    if (auto value = parse_unsigned(text.substr(2), 16))
      return *value;
  }
  if (text.size() > 2 && text.starts_with("0o") && all_of(text.substr(2), is_octal)) {
    if (auto value = parse_unsigned(text.substr(2), 8))
      return *value;
  }
  if (text.size() > 1 && text.front() == '+' && all_of(text.substr(1), isdigit)) {
    if (auto value = parse_unsigned(text.substr(1), 10))
      return *value;
  }
  // Only these spellings count, as with the booleans below: "NULL", "True" and "yes" stay text.
  if (text.empty() || text == "null" || text == "~")
    return nullptr;
  if (text == "true")
    return true;
  if (text == "false")
    return false;
  // Must come before parse_float, which would also accept "5" and make it a double.
  if (auto value = parse_decimal(text))
    return *value;
  if (auto value = parse_float(text))
    return *value;
  return text;
}

std::expected<std::vector<Value>, Error> parse_documents(std::string_view text,
                                                         const Limits& limits) {
  return parse_with(text, nullptr, limits, false);
}

std::expected<std::optional<Value>, Error> parse_first_document(std::string_view text,
                                                                const Limits& limits) {
  return first_document(text, nullptr, limits);
}

// Meant for many texts in a row, since the parser's buffers are kept from one call to the next.
// The returned values are built from copies and do not depend on the scratch.
std::expected<std::optional<Value>, Error> parse_first_document(std::string_view text,
                                                                ParserScratch& scratch,
                                                                const Limits& limits) {
  return first_document(text, &scratch, limits);
}

}  // namespace quorla::vault::yaml
