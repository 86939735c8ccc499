// Decoding of command arguments from the request payload, with the rejection texts the pages
// see: "invalid args `key` for command `name`: detail". Each argument's C++ type decides how it
// is read; records are read by their field tables.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "src/bindings/request.h"
#include "src/records/json.h"
#include "src/records/json_text.h"

namespace quorla::bindings {

// The JSON reader's description of a value's kind, for type-mismatch messages.
std::string describe_json(const nlohmann::json& value);

std::string invalid_args(const std::string& command, const std::string& key,
                         const std::string& detail);

// One argument's value as T, or the reader's message.
template <typename T>
std::expected<T, std::string> decode_arg(const nlohmann::json& value) {
  // For a mismatch of the whole value. The sequence branch makes its own message for an item,
  // since it has to describe that item and not the array.
  auto mismatch = [&](const char* expected) {
    return std::unexpected(records::invalid_type(describe_json(value), expected));
  };
  // The branch is chosen at compile time from T, and nothing is converted: the number 5 for a
  // string is refused, not read as "5".
  if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string())
      return mismatch("a string");
    return value.get<std::string>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean())
      return mismatch("a boolean");
    return value.get<bool>();
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    if (!value.is_array())
      return mismatch("a sequence");
    std::vector<std::string> out;
    out.reserve(value.size());
    // The first item that is not a string ends the read: ["a", 1, null] is refused for the 1, and
    // the null is not looked at.
    for (const auto& item : value) {
      if (!item.is_string())
        return std::unexpected(records::invalid_type(describe_json(item), "a string"));
      out.push_back(item.get<std::string>());
    }
    return out;
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return value;
  } else if constexpr (records::Described<T>) {
    return records::read_json_value<T>(value);
  } else {
    // The condition depends on T, so it fails only when this branch is instantiated, not whenever
    // the header is included.
    static_assert(sizeof(T) == 0, "no decoder for this argument type");
  }
}

// Finds arguments by key and wraps each failure in the invalid_args text. It keeps references, so
// the command name and the payload must outlive it.
class ArgReader {
 public:
  ArgReader(const std::string& command, const Payload& payload)
      : command_(command), payload_(payload) {}

  template <typename T>
  std::expected<T, std::string> required(const std::string& key) const {
    // Raw bytes have no keys. This test comes first because std::get below would throw on them.
    if (std::holds_alternative<RawBytes>(payload_))
      return std::unexpected(bytes_error(key));
    const auto& json = std::get<nlohmann::json>(payload_);
    // A payload that is not an object counts as a missing key; testing is_object first also keeps
    // at() from throwing.
    if (!json.is_object() || !json.contains(key))
      return std::unexpected(
          invalid_args(command_, key, "command " + command_ + " missing required key " + key));
    auto value = decode_arg<T>(json.at(key));
    if (!value)
      return std::unexpected(invalid_args(command_, key, value.error()));
    return std::move(*value);
  }

  template <typename T>
  std::expected<std::optional<T>, std::string> optional(const std::string& key) const {
    if (std::holds_alternative<RawBytes>(payload_))
      return std::unexpected(bytes_error(key));
    const auto& json = std::get<nlohmann::json>(payload_);
    // Absent, null and a payload that is not an object all succeed with an empty optional; a value
    // of the wrong kind is still an error.
    if (!json.is_object() || !json.contains(key) || json.at(key).is_null())
      return std::optional<T>{};
    auto value = decode_arg<T>(json.at(key));
    if (!value)
      return std::unexpected(invalid_args(command_, key, value.error()));
    return std::optional<T>(std::move(*value));
  }

 private:
  std::string bytes_error(const std::string& key) const {
    return invalid_args(command_, key,
                        "command " + command_ + " expected a value for key " + key +
                            " but the IPC call used a bytes payload");
  }

  const std::string& command_;
  const Payload& payload_;
};

}  // namespace quorla::bindings
