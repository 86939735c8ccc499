#include "src/bindings/args.h"

namespace quorla::bindings {

std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "number `" + value.dump() + "`";
    case nlohmann::json::value_t::string:
      return "string " + value.dump();
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

namespace {
std::string mismatch(const nlohmann::json& value, const char* expected) {
  return "invalid type: " + describe_json(value) + ", expected " + expected;
}
}  // namespace

std::string invalid_args(const std::string& command, const std::string& key,
                         const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

std::expected<std::string, std::string> decode_text(const nlohmann::json& value) {
  if (!value.is_string())
    return std::unexpected(mismatch(value, "a string"));
  return value.get<std::string>();
}

std::expected<bool, std::string> decode_bool(const nlohmann::json& value) {
  if (!value.is_boolean())
    return std::unexpected(mismatch(value, "a boolean"));
  return value.get<bool>();
}

std::expected<std::vector<std::string>, std::string> decode_text_list(const nlohmann::json& value) {
  if (!value.is_array())
    return std::unexpected(mismatch(value, "a sequence"));
  std::vector<std::string> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    if (!item.is_string())
      return std::unexpected(mismatch(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::expected<nlohmann::json, std::string> decode_any(const nlohmann::json& value) {
  return value;
}

}  // namespace quorla::bindings
