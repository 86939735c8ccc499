// Reads a JSON text into a flat record of named fields, strictly: the value must be an object
// (fields by key; unknown keys skipped, a repeated key refused) or an array (fields by position);
// each field must have its declared type; nothing but whitespace may follow. Error texts end
// with the line and column at which reading stopped.
#pragma once

#include <expected>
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

// A JSON library exception's text without its "[json.exception...] " prefix.
std::string json_error_description(const char* what);

}  // namespace quorla::commands
