// VaultError: the one error value of every vault operation, with its three text forms: the JSON
// object sent to the user interface (keys in ascending byte order, so "type" comes last), the
// one-line display text and the debug form used in logs. None of the conversions can fail.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace quorla::vault {

class VaultError {
 public:
  struct NotConfigured {
    std::string message;
    bool operator==(const NotConfigured&) const = default;
  };
  struct FileNotFound {
    std::string path;
    bool operator==(const FileNotFound&) const = default;
  };
  struct EntityNotFound {
    std::string entity_type;  // "Task", "Project" or "Area"
    std::string id;
    bool operator==(const EntityNotFound&) const = default;
  };
  struct ReadError {
    std::string path;
    std::string message;
    bool operator==(const ReadError&) const = default;
  };
  struct WriteError {
    std::string path;
    std::string message;
    bool operator==(const WriteError&) const = default;
  };
  struct ParseError {
    std::string path;
    std::string message;
    bool operator==(const ParseError&) const = default;
  };
  struct ValidationError {
    std::string field;
    std::string message;
    bool operator==(const ValidationError&) const = default;
  };
  struct WatcherError {
    std::string message;
    bool operator==(const WatcherError&) const = default;
  };
  struct Internal {
    std::string message;
    bool operator==(const Internal&) const = default;
  };
  // A body update was made from a text the file no longer holds: another program changed the
  // body meanwhile. Nothing was written; `body` is the body the file holds now, as read.
  struct ChangedOutside {
    std::string path;
    std::string body;
    bool operator==(const ChangedOutside&) const = default;
  };

  // Alternatives in declaration order; the index is the variant's kind.
  using Variant = std::variant<NotConfigured, FileNotFound, EntityNotFound, ReadError, WriteError,
                               ParseError, ValidationError, WatcherError, Internal, ChangedOutside>;

  enum class Kind : std::uint8_t {
    NotConfigured,
    FileNotFound,
    EntityNotFound,
    ReadError,
    WriteError,
    ParseError,
    ValidationError,
    WatcherError,
    Internal,
    ChangedOutside,
  };

  template <typename Alternative>
  requires std::is_constructible_v<Variant, Alternative&&> VaultError(
      Alternative&& alternative)  // NOLINT: implicit on purpose, as with std::variant
      : variant_(std::forward<Alternative>(alternative)) {}

  Kind kind() const { return static_cast<Kind>(variant_.index()); }
  const Variant& variant() const { return variant_; }

  template <typename Alternative>
  const Alternative* get_if() const {
    return std::get_if<Alternative>(&variant_);
  }

  bool operator==(const VaultError&) const = default;

 private:
  Variant variant_;
};

// The JSON tag of a kind ("notConfigured", "fileNotFound", ...) and its debug name.
std::string_view vault_error_tag(VaultError::Kind kind);
std::string_view vault_error_name(VaultError::Kind kind);

// {"message": ..., "path": ..., "type": "readError"}: field names snake_case, keys sorted.
nlohmann::json vault_error_to_json(const VaultError& error);
// "Read error (/v/a.md): Permission denied"
std::string vault_error_display(const VaultError& error);
// ReadError { path: "/v/a.md", message: "Permission denied" }
std::string vault_error_debug(const VaultError& error);

void to_json(nlohmann::json& json, const VaultError& error);

VaultError not_configured_error(std::string message);
VaultError file_not_found_error(std::string path);
VaultError read_error(std::string path, std::string message);
// ParseError with the fixed message "Failed to parse frontmatter".
VaultError frontmatter_parse_error(std::string path);
VaultError entity_not_found_error(std::string entity_type, std::string id);

}  // namespace quorla::vault
