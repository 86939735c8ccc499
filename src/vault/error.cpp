/*
 * Gives a VaultError its outward forms (a JSON object, a one-line message and a debug text) and
 * builds some common errors. The JSON and debug forms share fields_of, which lists the fields of
 * whichever alternative the variant holds, and take the error's own name from two arrays indexed
 * by its kind. The message is put together separately, with its own branch for each alternative. A
 * new alternative therefore needs an entry in both arrays, and branches in both visitors unless
 * the final ones suit it.
 */
#include "src/vault/error.h"

#include <fmt/format.h>

#include <array>
#include <utility>
#include <vector>

namespace quorla::vault {
namespace {

// Indexed by the numeric value of Kind, so the order must be that of the enum; index 9 is
// "changedOutside".
constexpr std::array<std::string_view, 10> kTags = {
    "notConfigured", "fileNotFound",    "entityNotFound", "readError", "writeError",
    "parseError",    "validationError", "watcherError",   "internal",  "changedOutside"};
// Matches kTags entry for entry, so the two must be changed together.
constexpr std::array<std::string_view, 10> kNames = {
    "NotConfigured", "FileNotFound",    "EntityNotFound", "ReadError", "WriteError",
    "ParseError",    "ValidationError", "WatcherError",   "Internal",  "ChangedOutside"};

using Field = std::pair<std::string_view, const std::string*>;

// The variant's fields in declaration order, by name.
std::vector<Field> fields_of(const VaultError& error) {
  // The pairs point at strings inside `error`, so the list must not outlive it.
  return std::visit(
      [](const auto& e) -> std::vector<Field> {
        using E = std::decay_t<decltype(e)>;
        // With if constexpr, just the branch for the held type is compiled, so a branch may use
        // members that other alternatives lack.
        if constexpr (std::is_same_v<E, VaultError::FileNotFound>) {
          return {{"path", &e.path}};
        } else if constexpr (std::is_same_v<E, VaultError::EntityNotFound>) {
          return {{"entity_type", &e.entity_type}, {"id", &e.id}};
        } else if constexpr (std::is_same_v<E, VaultError::ReadError> ||
                             std::is_same_v<E, VaultError::WriteError> ||
                             std::is_same_v<E, VaultError::ParseError>) {
          return {{"path", &e.path}, {"message", &e.message}};
        } else if constexpr (std::is_same_v<E, VaultError::ValidationError>) {
          return {{"field", &e.field}, {"message", &e.message}};
        } else if constexpr (std::is_same_v<E, VaultError::ChangedOutside>) {
          return {{"path", &e.path}, {"body", &e.body}};
        } else {
          // Takes the alternatives not named above, such as NotConfigured and WatcherError. One
          // without a `message` member fails to compile here, which shows that it needs a branch.
          return {{"message", &e.message}};
        }
      },
      error.variant());
}

// A text as a double-quoted literal: quote, backslash and control characters escaped.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      // The view carries its own length, so a zero byte does not end the text and is written out
      // like any other character.
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

}  // namespace

std::string_view vault_error_tag(VaultError::Kind kind) {
  // at() throws std::out_of_range for a kind without an entry instead of reading past the array.
  return kTags.at(static_cast<std::size_t>(kind));
}

std::string_view vault_error_name(VaultError::Kind kind) {
  return kNames.at(static_cast<std::size_t>(kind));
}

// A file_not_found_error for "a.md" gives {"path":"a.md","type":"fileNotFound"}. The keys are
// sorted by nlohmann::json, so the order of fields_of does not show here.
nlohmann::json vault_error_to_json(const VaultError& error) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [name, value] : fields_of(error))
    json[std::string(name)] = *value;
  // "type" is reserved for the tag: being set last, it would overwrite a field of that name.
  json["type"] = std::string(vault_error_tag(error.kind()));
  return json;
}

void to_json(nlohmann::json& json, const VaultError& error) {
  json = vault_error_to_json(error);
}

// Texts go in unquoted, so line breaks in a message stay as they are. For ChangedOutside the
// message gives the path and leaves out the body.
std::string vault_error_display(const VaultError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, VaultError::NotConfigured>) {
          return "Vault not configured: " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::FileNotFound>) {
          return "File not found: " + e.path;
        } else if constexpr (std::is_same_v<E, VaultError::EntityNotFound>) {
          return e.entity_type + " not found: " + e.id;
        } else if constexpr (std::is_same_v<E, VaultError::ReadError>) {
          return "Read error (" + e.path + "): " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::WriteError>) {
          return "Write error (" + e.path + "): " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::ParseError>) {
          return "Parse error (" + e.path + "): " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::ValidationError>) {
          return "Validation error (" + e.field + "): " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::WatcherError>) {
          return "Watcher error: " + e.message;
        } else if constexpr (std::is_same_v<E, VaultError::ChangedOutside>) {
          return "Changed outside (" + e.path + ")";
        } else {
          return "Internal error: " + e.message;
        }
      },
      error.variant());
}

// A file_not_found_error for "a.md" reads FileNotFound { path: "a.md" }, with several fields
// parted by commas in the order of fields_of.
std::string vault_error_debug(const VaultError& error) {
  std::string out(vault_error_name(error.kind()));
  out += " { ";
  bool first = true;
  for (const auto& [name, value] : fields_of(error)) {
    if (!first)
      out += ", ";
    first = false;
    out += name;
    out += ": ";
    // A note can be long and is the user's own writing: logs get its size only.
    if (error.kind() == VaultError::Kind::ChangedOutside && name == "body") {
      // The count is in bytes, not characters: a body of one "é" in UTF-8 shows as <2 bytes>.
      out += fmt::format("<{} bytes>", value->size());
      continue;
    }
    append_quoted(out, *value);
  }
  out += " }";
  return out;
}

VaultError not_configured_error(std::string message) {
  return VaultError::NotConfigured{std::move(message)};
}
VaultError file_not_found_error(std::string path) {
  return VaultError::FileNotFound{std::move(path)};
}
VaultError read_error(std::string path, std::string message) {
  return VaultError::ReadError{std::move(path), std::move(message)};
}
// The message is fixed, so the path is all that tells one such error from another.
VaultError frontmatter_parse_error(std::string path) {
  return VaultError::ParseError{std::move(path), "Failed to parse frontmatter"};
}
// Both arguments are strings, so swapping them compiles. The type comes first, since it opens the
// message: "Task" and "a1" give "Task not found: a1".
VaultError entity_not_found_error(std::string entity_type, std::string id) {
  return VaultError::EntityNotFound{std::move(entity_type), std::move(id)};
}

}  // namespace quorla::vault
