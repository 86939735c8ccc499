// Decoding of command arguments from the request payload, with the rejection texts the pages
// see: "invalid args `key` for command `name`: detail".
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/bindings/request.h"

namespace quorla::bindings {

// Decodes one JSON value as an argument's type, or gives the reader's message.
template <typename T>
using Decoder = std::function<std::expected<T, std::string>(const nlohmann::json&)>;

std::expected<std::string, std::string> decode_text(const nlohmann::json& value);
std::expected<bool, std::string> decode_bool(const nlohmann::json& value);
std::expected<std::vector<std::string>, std::string> decode_text_list(const nlohmann::json& value);
std::expected<nlohmann::json, std::string> decode_any(const nlohmann::json& value);

// The JSON reader's description of a value's kind, for type-mismatch messages.
std::string describe_json(const nlohmann::json& value);

std::string invalid_args(const std::string& command, const std::string& key,
                         const std::string& detail);

class ArgReader {
 public:
  ArgReader(const std::string& command, const Payload& payload)
      : command_(command), payload_(payload) {}

  template <typename T>
  std::expected<T, std::string> required(const std::string& key, const Decoder<T>& decode) const {
    if (std::holds_alternative<RawBytes>(payload_))
      return std::unexpected(bytes_error(key));
    const auto& json = std::get<nlohmann::json>(payload_);
    if (!json.is_object() || !json.contains(key))
      return std::unexpected(
          invalid_args(command_, key, "command " + command_ + " missing required key " + key));
    auto value = decode(json.at(key));
    if (!value)
      return std::unexpected(invalid_args(command_, key, value.error()));
    return std::move(*value);
  }

  template <typename T>
  std::expected<std::optional<T>, std::string> optional(const std::string& key,
                                                        const Decoder<T>& decode) const {
    if (std::holds_alternative<RawBytes>(payload_))
      return std::unexpected(bytes_error(key));
    const auto& json = std::get<nlohmann::json>(payload_);
    if (!json.is_object() || !json.contains(key) || json.at(key).is_null())
      return std::optional<T>{};
    auto value = decode(json.at(key));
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
