// A small YAML value tree of our own and a reader for it built on libyaml's event API.
// The reader rejects a mapping that repeats a key (at any depth; 'a' and a count as one key),
// types plain scalars by the vault's rules (quoted and block scalars are always texts), and
// bounds nesting depth and alias expansion, so any input gives a tree or an error in time and
// memory linear in its size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorla::vault::yaml {

class Value;

struct Entry;
using Sequence = std::vector<Value>;
// Entries in the order they were read.
using Mapping = std::vector<Entry>;

class Value {
 public:
  enum class Kind : std::uint8_t { Null, Bool, Int, Float, String, Sequence, Mapping };

  // Defined below, once Entry is complete: some compilers instantiate the variant's members
  // at their declaration.
  Value();
  Value(std::nullptr_t);
  Value(bool b);
  Value(std::int64_t i);
  Value(int i);
  Value(double d);
  Value(std::string s);
  Value(std::string_view s);
  Value(const char* s);
  Value(Sequence s);
  Value(Mapping m);
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  Kind kind() const { return static_cast<Kind>(data_.index()); }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_sequence() const { return kind() == Kind::Sequence; }
  bool is_mapping() const { return kind() == Kind::Mapping; }

  // Each returns null when the value is of another kind.
  const bool* as_bool() const { return std::get_if<bool>(&data_); }
  const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&data_); }
  const double* as_float() const { return std::get_if<double>(&data_); }
  const std::string* as_string() const { return std::get_if<std::string>(&data_); }
  const Sequence* as_sequence() const { return std::get_if<Sequence>(&data_); }
  const Mapping* as_mapping() const { return std::get_if<Mapping>(&data_); }
  Sequence* as_sequence() { return std::get_if<Sequence>(&data_); }
  Mapping* as_mapping() { return std::get_if<Mapping>(&data_); }

  // A tag other than YAML's core ones ("!custom"), kept as written; empty when there is none.
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }

  // The value of the first entry whose key is the text `key`, or null.
  const Value* find(std::string_view key) const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, bool, std::int64_t, double, std::string, Sequence, Mapping> data_;
  std::string tag_;
};

struct Entry {
  Value key;
  Value value;
  friend bool operator==(const Entry&, const Entry&) = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : data_(b) {}
inline Value::Value(std::int64_t i) : data_(i) {}
inline Value::Value(int i) : data_(static_cast<std::int64_t>(i)) {}
inline Value::Value(double d) : data_(d) {}
inline Value::Value(std::string s) : data_(std::move(s)) {}
inline Value::Value(std::string_view s) : data_(std::string(s)) {}
inline Value::Value(const char* s) : data_(std::string(s)) {}
inline Value::Value(Sequence s) : data_(std::move(s)) {}
inline Value::Value(Mapping m) : data_(std::move(m)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

struct Limits {
  // Deepest nesting of sequences and mappings, aliased content included.
  std::size_t max_depth = 128;
  // Nodes that anchors and aliases may copy beyond the nodes the text itself holds.
  std::size_t max_copied_nodes = 100'000;
};

struct Error {
  std::string message;  // libyaml's problem and position, or the limit or key that failed
};

// How a plain (unquoted, untagged) scalar is typed:
// 0x/0o integers and "+" decimal integers; "null", "~" and "" as null; "true"/"false";
// decimal integers fitting 64 bits; floats (inf and nan included); anything else a text.
Value type_plain_scalar(std::string_view text);

// What parses on one thread keep from one text to the next: libyaml's parser with its buffers
// (about 64 KiB), which it would otherwise allocate and free for every text. Use by one thread
// at a time; results are the same with or without it.
class ParserScratch {
 public:
  ParserScratch();
  ~ParserScratch();
  ParserScratch(const ParserScratch&) = delete;
  ParserScratch& operator=(const ParserScratch&) = delete;

  struct Parser;

 private:
  friend class ParserLease;
  std::unique_ptr<Parser> parser_;
};

// Every document of the stream, in order (none for an empty or comment-only text).
std::expected<std::vector<Value>, Error> parse_documents(std::string_view text,
                                                         const Limits& limits = {});

// Only the first document, of a stream that must be well-formed to its end: a malformed later
// document, or one that repeats a key, fails the whole text. Nothing when there is none.
std::expected<std::optional<Value>, Error> parse_first_document(std::string_view text,
                                                                const Limits& limits = {});
std::expected<std::optional<Value>, Error> parse_first_document(std::string_view text,
                                                                ParserScratch& scratch,
                                                                const Limits& limits = {});

}  // namespace quorla::vault::yaml
