// The one record-reading engine. A source (a YAML tree, a JSON tree, a JSON text read event by
// event, later the YAML parser's own events) tells the engine what it meets, value by value; the
// engine fills the record from its field table and words every error the same way:
//   invalid type: <found>, expected <what the field takes>
//   invalid length <n>, expected struct <Name> with <N> elements
//   missing field `<key>`        duplicate field `<key>`        unknown variant `<x>`, ...
// A record is an object (fields by key, unknown keys skipped with their values) or an array
// (every field by position). What differs between sources is only how they describe what they
// found ("integer", "integer `5`", "number `5`") and the few rules of their dialect below.
#pragma once

#include <fmt/format.h>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/record.h"

namespace quorla::records {

struct Dialect {
  // The expectations of optional fields name null too ("a string or null").
  bool names_null = false;
  // A key given twice is "duplicate field `key`"; otherwise the later value wins.
  bool refuse_duplicates = false;
  // A status given as a one-entry map words each fault of it apart (variant name, unit variant)
  // instead of refusing the map as a whole.
  bool unit_variant_detail = false;
};

// The one wording of a value of the wrong type.
inline std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

// What a field of member type M takes, as the errors say it.
template <typename M>
std::string expectation(const Dialect& dialect, Read read = Read::as_is) {
  if constexpr (IsOptional<M>::value) {
    using Inner = typename IsOptional<M>::Inner;
    if (read == Read::first_of_texts) {
      return dialect.names_null ? "a sequence of strings or null" : "a sequence";
    }
    if constexpr (std::is_same_v<Inner, std::vector<std::string>>) {
      return dialect.names_null ? "a sequence of strings or null" : "a sequence";
    } else if constexpr (Enumerated<Inner>) {
      return fmt::format("enum {}", EnumTraits<Inner>::name);
    } else {
      std::string inner = expectation<Inner>(dialect);
      return dialect.names_null ? inner + " or null" : inner;
    }
  } else if constexpr (std::is_same_v<M, std::string>) {
    return "a string";
  } else if constexpr (std::is_same_v<M, bool>) {
    return "a boolean";
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    return "a sequence";
  } else if constexpr (Enumerated<M>) {
    return fmt::format("enum {}", EnumTraits<M>::name);
  } else {
    static_assert(sizeof(M) == 0, "no reader for this member type");
  }
}

// What the source met: a scalar's kind and, for texts and booleans, its value. `found` is the
// source's description of it for the errors.
struct Scalar {
  enum class Kind { null, boolean, string, other };
  Kind kind;
  std::string_view text = {};  // Kind::string
  bool flag = false;           // Kind::boolean
  // The description, made only for an error: `describe(origin)` where given, else `fixed`.
  std::string_view fixed = {};
  std::string (*describe)(const void* origin) = nullptr;
  const void* origin = nullptr;
  std::string found() const { return describe ? describe(origin) : std::string(fixed); }
};

template <typename M>
struct Unwrapped {
  using type = M;
};
template <typename M>
struct Unwrapped<std::optional<M>> {
  using type = M;
};

// Fills one R from the events of a source. Every event answers false once reading has failed;
// error() then holds the text.
template <Described R>
class RecordReader {
 public:
  explicit RecordReader(Dialect dialect) : dialect_(dialect) {}

  // Containers. `size` is the number of elements where the source knows it up front.
  bool start_object(std::string_view found = "map") { return open(Container::object, found, {}); }
  bool start_array(std::optional<std::size_t> size, std::string_view found = "sequence") {
    return open(Container::array, found, size);
  }
  bool end_container() { return close(); }

  // The key of the next entry of the innermost object; nothing for a key that is no text
  // (`found` describes it).
  bool key(std::optional<std::string_view> text, std::string_view found = {}) {
    if (failed()) {
      return false;
    }
    if (variant_ && depth_ == variant_->depth) {
      return variant_key(text, found);
    }
    if (depth_ != 1) {
      return true;  // inside a value that is skipped
    }
    skipping_ = true;
    current_.reset();
    if (!text) {
      return true;  // such an entry belongs to no field
    }
    std::optional<std::size_t> index = read_field_index<R>(*text);
    if (!index) {
      return true;
    }
    if (seen_[*index] && dialect_.refuse_duplicates) {
      return fail(fmt::format("duplicate field `{}`", *text));
    }
    seen_[*index] = true;
    current_ = index;
    skipping_ = false;
    return true;
  }

  bool scalar(const Scalar& value) {
    if (failed()) {
      return false;
    }
    if (depth_ == 0) {
      return fail(invalid_type(value.found(), fmt::format("struct {}", read_name<R>())));
    }
    if (variant_) {
      return variant_value(value.kind == Scalar::Kind::null, value);
    }
    if (depth_ > 1) {
      if (!list_) {
        return true;  // part of a skipped value
      }
      if (value.kind != Scalar::Kind::string) {
        return fail(invalid_type(value.found(), "a string"));
      }
      list_->push_back(std::string(value.text));
      return true;
    }
    if (!next_value()) {
      return false;
    }
    if (skipping_) {
      return true;
    }
    bool ok = true;
    with_read_field<R>(*current_, [&](const auto& field) { ok = set(field, value); });
    return ok;
  }

  // Called by the source after the last event; checks the required fields.
  bool finish() {
    if (failed()) {
      return false;
    }
    bool ok = true;
    for_each_read_field<R>([&](std::size_t i, const auto& field) {
      if (ok && field.need == Need::required && !seen_[i]) {
        ok = fail(fmt::format("missing field `{}`", read_key<R>(field)));
      }
    });
    return ok;
  }

  // Ends reading with a source's own error ("invalid type: binary").
  bool fail(std::string text) {
    if (!failed()) {
      error_ = std::move(text);
    }
    return false;
  }

  bool failed() const { return error_.has_value(); }
  const std::string& error() const { return *error_; }
  R& record() { return record_; }

  std::expected<R, std::string> result() && {
    if (error_) {
      return std::unexpected(std::move(*error_));
    }
    return std::move(record_);
  }

 private:
  enum class Container { object, array };
  static constexpr std::size_t kFields = read_field_count<R>();

  // A status given as a map: what it held, judged when the map closes.
  struct Variant {
    int depth;
    std::size_t entries = 0;
    std::optional<std::string> name;
    std::string key_found;  // the first key, when it is no text
    std::string value_found;
    bool value_absent = true;
    std::string (*apply)(R&, std::string_view name, std::size_t index);  // error or ""
    std::size_t field_index;
    std::string expected;
  };

  bool open(Container container, std::string_view found, std::optional<std::size_t> size) {
    if (failed()) {
      return false;
    }
    if (variant_) {
      if (depth_ == variant_->depth && variant_->entries == 1 && variant_->value_absent &&
          variant_->value_found.empty()) {
        variant_->value_absent = false;
        variant_->value_found = std::string(found);
      }
      ++depth_;
      return true;
    }
    ++depth_;
    if (depth_ == 1) {
      array_form_ = container == Container::array;
      if (array_form_ && size && *size != kFields) {
        return fail(fmt::format("invalid length {}, expected struct {} with {} elements", *size,
                                read_name<R>(), kFields));
      }
      return true;
    }
    if (depth_ > 2) {
      if (list_) {
        return fail(invalid_type(found, "a string"));
      }
      return true;
    }
    // A field's value.
    --depth_;
    if (!next_value()) {
      return false;
    }
    ++depth_;
    if (skipping_) {
      return true;
    }
    bool ok = true;
    with_read_field<R>(*current_,
                       [&](const auto& field) { ok = open_value(field, container, found); });
    return ok;
  }

  bool close() {
    if (failed()) {
      return false;
    }
    if (variant_ && depth_ == variant_->depth) {
      --depth_;
      return close_variant();
    }
    --depth_;
    if (depth_ == 1) {
      list_ = nullptr;
      settle_first_of();
      if (!array_form_) {
        skipping_ = false;
      }
    }
    return true;
  }

  // Before each value at the record's level: in the array form, the next field.
  bool next_value() {
    if (!array_form_) {
      return true;
    }
    if (position_ >= kFields) {
      return fail(fmt::format("invalid length {}, expected struct {} with {} elements",
                              position_ + 1, read_name<R>(), kFields));
    }
    seen_[position_] = true;
    current_ = position_++;
    skipping_ = false;
    return true;
  }

  template <typename FieldT>
  bool set(const FieldT& field, const Scalar& value) {
    using M = typename FieldT::Member;
    M& member = record_.*(field.member);
    const bool is_null = value.kind == Scalar::Kind::null;
    auto wrong = [&] {
      return fail(invalid_type(value.found(), expectation<M>(dialect_, field.read)));
    };
    if constexpr (IsOptional<M>::value) {
      using Inner = typename IsOptional<M>::Inner;
      if (is_null) {
        member.reset();
        return true;
      }
      if (field.read == Read::first_of_texts) {
        return wrong();  // a list arrives through open_value
      } else if constexpr (std::is_same_v<Inner, std::vector<std::string>>) {
        return wrong();
      } else {
        Inner inner{};
        if (!set_plain(inner, value, wrong)) {
          return false;
        }
        member = std::move(inner);
        return true;
      }
    } else {
      if constexpr (std::is_same_v<M, std::vector<std::string>>) {
        return wrong();
      } else {
        return set_plain(member, value, wrong);
      }
    }
  }

  template <typename M, typename Wrong>
  bool set_plain(M& member, const Scalar& value, Wrong& wrong) {
    if constexpr (std::is_same_v<M, std::string>) {
      if (value.kind != Scalar::Kind::string) {
        return wrong();
      }
      member = std::string(value.text);
      return true;
    } else if constexpr (std::is_same_v<M, bool>) {
      if (value.kind != Scalar::Kind::boolean) {
        return wrong();
      }
      member = value.flag;
      return true;
    } else if constexpr (Enumerated<M>) {
      if (value.kind != Scalar::Kind::string) {
        return wrong();
      }
      auto status = enum_from_name<M>(value.text);
      if (!status) {
        return fail(unknown_variant(value.text, EnumTraits<M>::names));
      }
      member = *status;
      return true;
    } else {
      static_assert(sizeof(M) == 0, "no reader for this member type");
    }
  }

  template <typename FieldT>
  bool open_value(const FieldT& field, Container container, std::string_view found) {
    using M = typename FieldT::Member;
    M& member = record_.*(field.member);
    auto wrong = [&] { return fail(invalid_type(found, expectation<M>(dialect_, field.read))); };
    if constexpr (IsOptional<M>::value) {
      using Inner = typename IsOptional<M>::Inner;
      if constexpr (std::is_same_v<Inner, std::vector<std::string>>) {
        if (container != Container::array) {
          return wrong();
        }
        member.emplace();
        list_ = &*member;
        return true;
      } else if constexpr (std::is_same_v<Inner, std::string>) {
        if (field.read != Read::first_of_texts || container != Container::array) {
          return wrong();
        }
        // The first text is kept; the list itself is collected aside.
        first_of_.clear();
        list_ = &first_of_;
        first_target_ = &member;
        return true;
      } else if constexpr (Enumerated<Inner>) {
        if (container != Container::object) {
          return wrong();
        }
        return start_variant<M>(expectation<M>(dialect_));
      } else {
        return wrong();
      }
    } else if constexpr (Enumerated<M>) {
      if (container != Container::object) {
        return wrong();
      }
      return start_variant<M>(expectation<M>(dialect_));
    } else {
      return wrong();
    }
  }

  template <typename M>
  bool start_variant(std::string expected) {
    variant_ = Variant{};
    variant_->depth = depth_;
    variant_->expected = std::move(expected);
    variant_->field_index = *current_;
    variant_->apply = [](R& record, std::string_view name, std::size_t index) -> std::string {
      std::string error;
      with_read_field<R>(index, [&](const auto& field) {
        using Member = typename std::remove_cvref_t<decltype(field)>::Member;
        if constexpr (std::is_same_v<Member, M>) {
          using E = typename Unwrapped<M>::type;
          if constexpr (Enumerated<E>) {
            auto status = enum_from_name<E>(name);
            if (!status) {
              error = unknown_variant(name, EnumTraits<E>::names);
              return;
            }
            record.*(field.member) = *status;
          }
        }
      });
      return error;
    };
    return true;
  }

  bool variant_key(std::optional<std::string_view> text, std::string_view found) {
    if (++variant_->entries == 1) {
      if (text) {
        variant_->name = std::string(*text);
      } else {
        variant_->key_found = std::string(found);
      }
    }
    return true;
  }

  bool variant_value(bool absent, const Scalar& value) {
    if (depth_ == variant_->depth && variant_->entries == 1 && variant_->value_found.empty()) {
      variant_->value_absent = absent;
      variant_->value_found = value.found();
    }
    return true;
  }

  bool close_variant() {
    Variant variant = std::move(*variant_);
    variant_.reset();
    const bool one_entry = variant.entries == 1;
    if (dialect_.unit_variant_detail) {
      if (!one_entry) {
        return fail(invalid_type("map", variant.expected));
      }
      if (!variant.name) {
        return fail(invalid_type(variant.key_found, "variant name"));
      }
      if (std::string error = variant.apply(record_, *variant.name, variant.field_index);
          !error.empty()) {
        return fail(std::move(error));
      }
      if (!variant.value_absent) {
        return fail(invalid_type(variant.value_found, "unit variant"));
      }
      return true;
    }
    if (!one_entry || !variant.value_absent || !variant.name) {
      return fail(invalid_type("map", variant.expected));
    }
    if (std::string error = variant.apply(record_, *variant.name, variant.field_index);
        !error.empty()) {
      return fail(std::move(error));
    }
    return true;
  }

  // The list of a first-of-texts field is complete: keep its first text.
  void settle_first_of() {
    if (first_target_) {
      if (!first_of_.empty()) {
        *first_target_ = std::move(first_of_.front());
      } else {
        first_target_->reset();
      }
      first_target_ = nullptr;
      first_of_.clear();
    }
  }

  Dialect dialect_;
  R record_{};
  std::array<bool, kFields> seen_{};
  int depth_ = 0;
  bool array_form_ = false;
  bool skipping_ = false;
  std::size_t position_ = 0;
  std::optional<std::size_t> current_;
  std::vector<std::string>* list_ = nullptr;
  std::vector<std::string> first_of_;
  std::optional<std::string>* first_target_ = nullptr;
  std::optional<Variant> variant_;
  std::optional<std::string> error_;
};

}  // namespace quorla::records
