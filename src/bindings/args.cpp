/*
 * Builds the texts used in argument rejections: the description of a value's kind and the full
 * refusal around a detail.
 */
#include "src/bindings/args.h"

namespace quorla::bindings {

std::string describe_json(const nlohmann::json& value) {
  return records::describe_json(value, records::NumberWording::number);
}

std::string invalid_args(const std::string& command, const std::string& key,
                         const std::string& detail) {
  return "invalid args `" + key + "` for command `" + command + "`: " + detail;
}

}  // namespace quorla::bindings
