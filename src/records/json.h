// Records and JSON, both ways, driven by the field tables: the JSON object of a record (every
// field in table order, null for what is absent), its compact text written straight to a
// string, its debug text, and the reader of a record from an already decoded JSON value.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "src/records/read.h"
#include "src/records/record.h"

namespace quorla::records {

// ---------------------------------------------------------------------------------------------
// Writing

// The JSON string of a text in ASCII only, as dump() with ensure_ascii writes it (every
// character from U+007F on as a \u escape), or false when the text is not well-formed UTF-8,
// which dump() would refuse.
bool append_json_string(std::string& out, std::string_view text);

template <typename M>
nlohmann::ordered_json value_to_json(const M& value) {
  if constexpr (IsOptional<M>::value) {
    if (!value) {
      return nullptr;
    }
    return value_to_json(*value);
  } else if constexpr (Enumerated<M>) {
    return std::string(enum_name(value));
  } else {
    return nlohmann::ordered_json(value);
  }
}

template <Described R>
nlohmann::ordered_json to_json(const R& record) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for_each_field<R>([&](const auto& field) {
    json[std::string(field.key)] = value_to_json(record.*(field.member));
  });
  return json;
}

template <typename M>
bool append_json_value(std::string& out, const M& value) {
  if constexpr (IsOptional<M>::value) {
    if (!value) {
      out += "null";
      return true;
    }
    return append_json_value(out, *value);
  } else if constexpr (std::is_same_v<M, std::string>) {
    return append_json_string(out, value);
  } else if constexpr (std::is_same_v<M, bool>) {
    out += value ? "true" : "false";
    return true;
  } else if constexpr (Enumerated<M>) {
    // Status names need no escaping.
    out += '"';
    out += enum_name(value);
    out += '"';
    return true;
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    out += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) {
        out += ',';
      }
      if (!append_json_string(out, value[i])) {
        return false;
      }
    }
    out += ']';
    return true;
  } else {
    static_assert(sizeof(M) == 0, "no writer for this member type");
  }
}

// Appends the compact JSON text of the record in ASCII only, byte for byte what dump() of
// to_json() with ensure_ascii gives, without building that object. False, with `out` partly
// written, when a text is not valid UTF-8.
template <Described R>
bool append_json(std::string& out, const R& record) {
  bool ok = true;
  char separator = '{';
  for_each_field<R>([&](const auto& field) {
    out += separator;
    separator = ',';
    out += '"';
    out += field.key;
    out += "\":";
    ok = ok && append_json_value(out, record.*(field.member));
  });
  out += '}';
  return ok;
}

template <typename M>
std::size_t text_size(const M& value) {
  if constexpr (IsOptional<M>::value) {
    return value ? text_size(*value) : 0;
  } else if constexpr (std::is_same_v<M, std::string>) {
    return value.size();
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    std::size_t size = 0;
    for (const std::string& text : value) {
      size += text.size() + 3;
    }
    return size;
  } else {
    return 0;
  }
}

// The length of a record's JSON text, near enough to reserve room for a list. Texts are counted
// at one and a half times their bytes: a character beyond ASCII grows to a six-byte escape, and
// the room of a large text that is never written is never paged in, where growing it copies it.
template <Described R>
std::size_t estimated_json_size(const R& record) {
  std::size_t size = 8;
  for_each_field<R>([&](const auto& field) {
    size += field.key.size() + 8 + text_size(record.*(field.member)) * 3 / 2;
  });
  return size;
}

template <Described R>
bool append_json(std::string& out, const std::vector<R>& records) {
  std::size_t size = 2;
  for (const R& record : records) {
    size += estimated_json_size(record);
  }
  out.reserve(out.size() + size);
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    if (!append_json(out, records[i])) {
      return false;
    }
  }
  out += ']';
  return true;
}

// The debug form: `Name { member: value, ... }`, texts quoted, absent values None.
std::string debug_value(const std::string& text);
std::string debug_value(bool flag);
std::string debug_value(const std::vector<std::string>& texts);
template <Enumerated E>
std::string debug_value(E value) {
  return std::string(enum_name(value));
}
template <typename T>
std::string debug_value(const std::optional<T>& value) {
  return value ? "Some(" + debug_value(*value) + ")" : "None";
}

template <Described R>
std::string debug_text(const R& record) {
  std::string text = std::string(RecordTraits<R>::name) + " {";
  bool first = true;
  for_each_field<R>([&](const auto& field) {
    text += first ? " " : ", ";
    first = false;
    text += field.name;
    text += ": ";
    text += debug_value(record.*(field.member));
  });
  return text + " }";
}

// ---------------------------------------------------------------------------------------------
// Reading a decoded JSON value

// How numbers are described in errors: by their type ("integer `5`", "floating point `1.5`") or
// as the command arguments word them ("number `5`").
enum class NumberWording { typed, number };

template <typename Json>
std::string describe_json(const Json& value, NumberWording numbers = NumberWording::typed) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return fmt::format("boolean `{}`", value.template get<bool>());
    case Json::value_t::number_integer:
      if (numbers == NumberWording::number) {
        return "number `" + value.dump() + "`";
      }
      return fmt::format("integer `{}`", value.template get<std::int64_t>());
    case Json::value_t::number_unsigned:
      if (numbers == NumberWording::number) {
        return "number `" + value.dump() + "`";
      }
      return fmt::format("integer `{}`", value.template get<std::uint64_t>());
    case Json::value_t::number_float:
      if (numbers == NumberWording::number) {
        return "number `" + value.dump() + "`";
      }
      return fmt::format("floating point `{}`", value.template get<double>());
    case Json::value_t::string:
      return fmt::format("string {}", value.dump());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

template <typename Json>
std::string describe_typed(const void* origin) {
  return describe_json(*static_cast<const Json*>(origin));
}

// Hands one decoded JSON value to the reader as events.
template <Described R, typename Json>
bool walk_json(RecordReader<R>& reader, const Json& value) {
  Scalar scalar{Scalar::Kind::other};
  scalar.describe = &describe_typed<Json>;
  scalar.origin = &value;
  switch (value.type()) {
    case Json::value_t::null:
      scalar.kind = Scalar::Kind::null;
      return reader.scalar(scalar);
    case Json::value_t::boolean:
      scalar.kind = Scalar::Kind::boolean;
      scalar.flag = value.template get<bool>();
      return reader.scalar(scalar);
    case Json::value_t::string:
      scalar.kind = Scalar::Kind::string;
      scalar.text = value.template get_ref<const std::string&>();
      return reader.scalar(scalar);
    case Json::value_t::array:
      if (!reader.start_array(value.size())) {
        return false;
      }
      for (const Json& item : value) {
        if (!walk_json(reader, item)) {
          return false;
        }
      }
      return reader.end_container();
    case Json::value_t::object:
      if (!reader.start_object()) {
        return false;
      }
      for (auto entry = value.begin(); entry != value.end(); ++entry) {
        if (!reader.key(std::string_view(entry.key())) || !walk_json(reader, entry.value())) {
          return false;
        }
      }
      return reader.end_container();
    default:
      return reader.scalar(scalar);
  }
}

// A record from a decoded JSON value: an object by its keys (unknown keys skipped) or an array
// holding every field by position. The error is the reader's text ("missing field `id`").
template <Described R, typename Json>
std::expected<R, std::string> read_json(const Json& json, Dialect dialect = {}) {
  RecordReader<R> reader(dialect);
  if (walk_json(reader, json)) {
    reader.finish();
  }
  return std::move(reader).result();
}

}  // namespace quorla::records
