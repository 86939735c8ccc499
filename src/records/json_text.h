// Reads a record straight from a JSON text, event by event, strictly: the app's own JSON files
// (preferences, the companion tool's configuration). The value must be an object (a repeated
// key refused) or an array; each field must have its type, null only where it is optional;
// nothing but whitespace may follow. Error texts end with the line and column at which reading
// stopped.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <expected>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "src/records/json.h"
#include "src/records/read.h"
#include "src/records/record.h"

namespace quorla::records {

// The dialect of the app's own JSON files.
inline constexpr Dialect kStrictJson{.names_null = true, .refuse_duplicates = true};

// A JSON library exception's text without its "[json.exception...] " prefix.
std::string json_error_description(const char* what);

namespace detail {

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
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

// "line L, column C" of a byte offset.
std::string position_text(std::string_view text, std::size_t offset);

// The offset an error at the parser's position points at: the parser reads one character past
// a number before it reports it, and the error should point at the number's end.
std::size_t number_end(std::string_view text, std::size_t consumed);

template <Described R>
class TextEvents : public nlohmann::json_sax<nlohmann::json> {
 public:
  TextEvents(RecordReader<R>& reader, const std::size_t* consumed, std::string_view text)
      : reader_(reader), consumed_(consumed), text_(text) {}

  bool null() override { return scalar({Scalar::Kind::null, {}, false, "null"}); }
  bool boolean(bool value) override {
    found_ = fmt::format("boolean `{}`", value);
    return scalar({Scalar::Kind::boolean, {}, value, found_});
  }
  bool number_integer(number_integer_t value) override {
    return number(fmt::format("integer `{}`", value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return number(fmt::format("integer `{}`", value));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return number(fmt::format("floating point `{}`", text));
  }
  bool string(string_t& value) override {
    Scalar scalar_value{Scalar::Kind::string, value};
    scalar_value.describe = [](const void* origin) {
      return "string " + nlohmann::json(*static_cast<const std::string*>(origin)).dump();
    };
    scalar_value.origin = &value;
    return scalar(scalar_value);
  }
  bool binary(binary_t&) override { return report(reader_.fail("invalid type: binary")); }

  bool start_object(std::size_t) override { return report(reader_.start_object()); }
  bool end_object() override { return report(reader_.end_container()); }
  bool start_array(std::size_t) override { return report(reader_.start_array(std::nullopt)); }
  bool end_array() override { return report(reader_.end_container()); }
  bool key(string_t& key) override { return report(reader_.key(std::string_view(key))); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    parse_error_ = json_error_description(ex.what());
    return false;
  }

  std::expected<R, std::string> result(bool parsed) {
    if (reader_.failed()) {
      return std::unexpected(reader_.error() + " at " + position_);
    }
    if (!parsed) {
      return std::unexpected(parse_error_.empty() ? std::string("invalid JSON") : parse_error_);
    }
    if (!reader_.finish()) {
      return std::unexpected(reader_.error());
    }
    return std::move(reader_).result();
  }

 private:
  bool scalar(const Scalar& value) { return report(reader_.scalar(value)); }

  bool number(std::string found) {
    found_ = std::move(found);
    offset_override_ = number_end(text_, *consumed_);
    bool accepted = scalar({Scalar::Kind::other, {}, false, found_});
    offset_override_.reset();
    return accepted;
  }

  // Notes where reading stopped when the reader refused an event.
  bool report(bool accepted) {
    if (!accepted && position_.empty()) {
      position_ =
          position_text(text_, offset_override_.value_or(std::min(*consumed_, text_.size())));
    }
    return accepted;
  }

  RecordReader<R>& reader_;
  const std::size_t* consumed_;
  std::string_view text_;
  std::string found_;
  std::optional<std::size_t> offset_override_;
  std::string position_;
  std::string parse_error_;
};

}  // namespace detail

template <Described R>
std::expected<R, std::string> read_json_text(std::string_view json_text,
                                             Dialect dialect = kStrictJson) {
  std::size_t consumed = 0;
  RecordReader<R> reader(dialect);
  detail::TextEvents<R> events(reader, &consumed, json_text);
  detail::CountingIterator first(json_text.data(), &consumed);
  detail::CountingIterator last(json_text.data() + json_text.size(), &consumed);
  bool parsed = false;
  try {
    parsed = nlohmann::json::sax_parse(first, last, &events);
  } catch (const nlohmann::json::exception& ex) {
    return std::unexpected(json_error_description(ex.what()));
  }
  return events.result(parsed);
}

// A record from an already decoded JSON value: records whose table asks for it (the app's own
// files, read strictly with positions in the errors) through their text, the others by walking
// the value.
template <Described R>
std::expected<R, std::string> read_json_value(const nlohmann::json& value) {
  if constexpr (requires { RecordTraits<R>::read_as_text; }) {
    return read_json_text<R>(value.dump());
  } else {
    return read_json<R>(value);
  }
}

}  // namespace quorla::records
