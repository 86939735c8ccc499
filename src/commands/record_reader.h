// Reads a JSON text into a flat record of named fields, strictly: the value must be an object
// (fields by key; unknown keys skipped, a repeated key refused) or an array (fields by position);
// each field must have its declared type; nothing but whitespace may follow. Error texts end
// with the line and column at which reading stopped.
#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorla::commands {

enum class FieldKind {
  text,            // a string; null is refused
  optional_text,   // a string or null
  optional_texts,  // an array of strings, or null
  optional_bool,   // true, false or null
};

struct FieldSpec {
  std::string_view key;
  FieldKind kind;
};

// std::monostate: the field was absent or null.
using FieldValue = std::variant<std::monostate, std::string, std::vector<std::string>, bool>;

// record_name is what a wrong top-level value is told it should have been ("struct CliConfig").
// The result holds one value per field, in the order of fields.
std::expected<std::vector<FieldValue>, std::string> read_record(std::string_view json_text,
                                                                std::string_view record_name,
                                                                std::span<const FieldSpec> fields);

// Moves a field's value out when it holds a T; absent or null give nullopt.
template <typename T>
std::optional<T> take_field(FieldValue& value) {
  if (auto* held = std::get_if<T>(&value)) {
    return std::move(*held);
  }
  return std::nullopt;
}

// The JSON of an optional record field: its value, or null.
template <typename T>
nlohmann::ordered_json json_or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// A JSON library exception's text without its "[json.exception...] " prefix.
std::string json_error_description(const char* what);

}  // namespace quorla::commands
