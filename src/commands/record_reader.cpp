/*
 * Reads one flat record from JSON text, given either as an object with named fields or as an array
 * in field order, and returns one value per field spec. The JSON library parses the text and calls
 * the handler for each token; the handler tracks nesting depth and the current field, checks the
 * type and stores the value. A callback that returns false stops the parse, with the reason
 * already stored as the error. The iterator and the handler share one count of consumed
 * characters, which gives those errors a line and column.
 */
#include "src/commands/record_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

namespace quorla::commands {
namespace {

// Walks the text like a pointer and counts what the parser has consumed, so that errors found
// by the record rules can name a position too.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  // The count sits behind a pointer because the parser works on copies of the iterator; a count
  // held inside would be lost with them.
  CountingIterator(const char* at, std::size_t* consumed) : at_(at), consumed_(consumed) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*consumed_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // Compares addresses only, which is enough for the parser to detect the end of the text.
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

std::string expectation(FieldKind kind) {
  switch (kind) {
    case FieldKind::text:
      return "a string";
    case FieldKind::optional_text:
      return "a string or null";
    case FieldKind::optional_texts:
      return "a sequence of strings or null";
    case FieldKind::optional_bool:
      return "a boolean or null";
  }
  return "a value";
}

// Depth 0 is outside the document, depth 1 is the record itself, and depth 2 is inside a field's
// list or an unknown field's value. Each value at depth 1 needs current_ set first, by key() in
// object form or by next_position() in array form.
class RecordHandler : public nlohmann::json_sax<nlohmann::json> {
 public:
  RecordHandler(std::string_view record_name, std::span<const FieldSpec> fields,
                const std::size_t* consumed, std::string_view text)
      : record_name_(record_name),
        fields_(fields),
        values_(fields.size()),
        seen_(fields.size(), false),
        consumed_(consumed),
        text_(text) {}

  bool null() override { return scalar("null", std::monostate{}); }
  bool boolean(bool value) override {
    return scalar(fmt::format("boolean `{}`", value), FieldValue(value));
  }
  bool number_integer(number_integer_t value) override {
    return number(fmt::format("integer `{}`", value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return number(fmt::format("integer `{}`", value));
  }
  // Uses the literal as written in the text, so the error shows the user's own spelling and not a
  // rounded value.
  bool number_float(number_float_t, const string_t& text) override {
    return number(fmt::format("floating point `{}`", text));
  }
  bool string(string_t& value) override {
    // dump() adds the quotes and escapes control characters, so a string with a line break still
    // gives a one-line error.
    return scalar(fmt::format("string {}", nlohmann::json(value).dump()), FieldValue(value));
  }
  bool binary(binary_t&) override { return fail("invalid type: binary"); }

  bool start_object(std::size_t) override { return open('{'); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open('['); }
  bool end_array() override { return close(); }

  bool key(string_t& key) override {
    if (depth_ != 1) {
      return true;  // inside a skipped value
    }
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const FieldSpec& f) { return f.key == key; });
    if (it == fields_.end()) {
      // An unknown key is accepted and its value passed over, whatever its type or nesting. Since
      // it has no slot in seen_, repeating it is not an error.
      current_.reset();
      skipping_ = true;
      return true;
    }
    std::size_t index = static_cast<std::size_t>(it - fields_.begin());
    // Known keys may appear once: {"a":null,"a":null} fails at the second "a" if "a" is a field,
    // even though the values agree.
    if (seen_[index]) {
      return fail(fmt::format("duplicate field `{}`", key));
    }
    seen_[index] = true;
    current_ = index;
    skipping_ = false;
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // The library's message already names a position, so none is added as fail() would.
    error_ = json_error_description(ex.what());
    return false;
  }

  // Moves the values out, so call it once, after parsing. Fields that were left out are not
  // reported here; their slots keep the default-constructed value.
  std::expected<std::vector<FieldValue>, std::string> result(bool parsed) {
    if (!parsed || !error_.empty()) {
      return std::unexpected(error_.empty() ? std::string("invalid JSON") : error_);
    }
    return std::move(values_);
  }

 private:
  // A scalar at the top, as a field's value, as a list element, or inside a skipped value.
  // value is nullopt for numbers, which no field takes; std::monostate stands for null.
  bool scalar(const std::string& found, std::optional<FieldValue> value) {
    // The whole document is a bare scalar, such as null or 5, where a record was expected.
    if (depth_ == 0) {
      return fail(fmt::format("invalid type: {}, expected {}", found, record_name_));
    }
    if (depth_ > 1) {
      if (!collecting_list_) {
        return true;  // part of a skipped value
      }
      // List elements must be strings; null is refused here even though the list as a whole may be
      // null.
      if (!value || !std::holds_alternative<std::string>(*value)) {
        return fail(fmt::format("invalid type: {}, expected a string", found));
      }
      std::get<std::vector<std::string>>(values_[*current_])
          .push_back(std::move(std::get<std::string>(*value)));
      return true;
    }
    // In array form each element first claims the next field, so a null still uses up its
    // position.
    if (array_form_) {
      if (!next_position()) {
        return false;
      }
    } else if (skipping_) {
      // A skipped scalar ends the skip at once; a skipped object or array ends it in close().
      skipping_ = false;
      return true;
    }
    FieldKind kind = fields_[*current_].kind;
    if (!value || !fits(kind, *value)) {
      return fail(fmt::format("invalid type: {}, expected {}", found, expectation(kind)));
    }
    values_[*current_] = std::move(*value);
    return true;
  }

  static bool fits(FieldKind kind, const FieldValue& value) {
    bool is_null = std::holds_alternative<std::monostate>(value);
    switch (kind) {
      case FieldKind::text:
        return std::holds_alternative<std::string>(value);
      case FieldKind::optional_text:
        return is_null || std::holds_alternative<std::string>(value);
      case FieldKind::optional_texts:
        return is_null;  // a list arrives through open()
      case FieldKind::optional_bool:
        return is_null || std::holds_alternative<bool>(value);
    }
    return false;
  }

  bool open(char bracket) {
    const char* found = bracket == '{' ? "map" : "sequence";
    // Raised before the checks, so the numbers below mean the depth inside the bracket just read.
    ++depth_;
    if (depth_ == 1) {
      array_form_ = bracket == '[';
      return true;
    }
    if (depth_ == 2) {
      if (array_form_ && !next_position()) {
        return false;
      }
      // Nothing is recorded for an unknown field's container; skipping_ stays set until its
      // closing bracket brings the depth back to 1.
      if (!array_form_ && skipping_) {
        return true;
      }
      FieldKind kind = fields_[*current_].kind;
      if (kind == FieldKind::optional_texts && bracket == '[') {
        // Stored before any element arrives, so [] gives an empty list, distinct from null.
        values_[*current_] = std::vector<std::string>{};
        collecting_list_ = true;
        return true;
      }
      return fail(fmt::format("invalid type: {}, expected {}", found, expectation(kind)));
    }
    // No nested container is allowed in a string list. Deeper levels reached without collecting
    // belong to a skipped value.
    if (collecting_list_) {
      return fail(fmt::format("invalid type: {}, expected a string", found));
    }
    return true;
  }

  bool close() {
    --depth_;
    // Only the bracket that returns to the record's own level ends a list or a skip; inner
    // brackets of a skipped value must not.
    if (depth_ == 1) {
      collecting_list_ = false;
      if (!array_form_) {
        skipping_ = false;
      }
    }
    return true;
  }

  bool next_position() {
    // With 4 fields, a fifth element fails as "invalid length 5". A shorter array passes this
    // check.
    if (position_ >= fields_.size()) {
      return fail(fmt::format("invalid length {}, expected {} with {} elements", position_ + 1,
                              record_name_, fields_.size()));
    }
    current_ = position_++;
    return true;
  }

  // The parser reads one character past a number before it reports it; an error should point
  // at the number's end, not at the next line.
  bool number(const std::string& found) {
    // For "12" followed by a line break, 3 characters are consumed and the last is no number
    // character, so the offset steps back to 2. At the end of the text nothing extra was read and
    // the offset stays.
    std::size_t offset = std::min(*consumed_, text_.size());
    if (offset > 0 &&
        std::string_view("0123456789.eE+-").find(text_[offset - 1]) == std::string_view::npos) {
      --offset;
    }
    position_override_ = offset;
    bool accepted = scalar(found, std::nullopt);
    // Cleared at once, or later errors would point at this number.
    position_override_.reset();
    return accepted;
  }

  bool fail(const std::string& description) {
    std::size_t offset = position_override_.value_or(std::min(*consumed_, text_.size()));
    std::string_view before = text_.substr(0, offset);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t line_start = before.rfind('\n');
    std::size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
    error_ = fmt::format("{} at line {}, column {}", description, line, column);
    return false;
  }

  std::string_view record_name_;
  std::span<const FieldSpec> fields_;
  std::vector<FieldValue> values_;
  std::vector<bool> seen_;
  // Points at the counter in read_record, which must outlive the handler.
  const std::size_t* consumed_;
  std::string_view text_;
  int depth_ = 0;
  bool array_form_ = false;
  bool skipping_ = false;
  bool collecting_list_ = false;
  std::size_t position_ = 0;
  // Index of the field the next value belongs to. Empty before the first field and after an
  // unknown key, so it is dereferenced only when no skip is under way.
  std::optional<std::size_t> current_;
  std::optional<std::size_t> position_override_;
  std::string error_;
};

}  // namespace

std::string json_error_description(const char* what) {
  std::string_view text(what);
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return std::string(text);
}

std::expected<std::vector<FieldValue>, std::string> read_record(std::string_view json_text,
                                                                std::string_view record_name,
                                                                std::span<const FieldSpec> fields) {
  // Declared first because the handler and both iterators keep its address.
  std::size_t consumed = 0;
  RecordHandler handler(record_name, fields, &consumed, json_text);
  CountingIterator first(json_text.data(), &consumed);
  CountingIterator last(json_text.data() + json_text.size(), &consumed);
  bool parsed = false;
  try {
    // The library's default strict mode also rejects anything but whitespace after the record,
    // reported through parse_error.
    parsed = nlohmann::json::sax_parse(first, last, &handler);
  } catch (const nlohmann::json::exception& ex) {
    return std::unexpected(json_error_description(ex.what()));
  }
  return handler.result(parsed);
}

}  // namespace quorla::commands
