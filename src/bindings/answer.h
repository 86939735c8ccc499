// Encoding of command answers: success values as compact JSON text, errors as JSON values.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "base/utf8.h"
#include "src/bindings/request.h"

namespace quorla::bindings {

// Success: the value as compact JSON in ASCII only (characters beyond it as \u escapes, as the
// lists are written). A value that cannot be encoded (a text that is not valid UTF-8) rejects the
// request with the encoder's message instead.
template <typename Json>
void respond_value(Responder& responder, const Json& value) {
  std::string text;
  try {
    text = value.dump(-1, ' ', /*ensure_ascii=*/true);
  } catch (const std::exception& e) {
    responder.reject(nlohmann::json(e.what()));
    return;
  }
  responder.resolve(std::move(text));
}

inline void respond_null(Responder& responder) {
  responder.resolve("null");
}

// A plain-text error. A text that is not valid UTF-8 still reaches the page, with replacement
// characters in place of the bad bytes.
inline void reject_text(Responder& responder, const std::string& message) {
  nlohmann::json value(message);
  // Checked before encoding: the encoder's refusal costs an exception and its message, and many
  // rejected requests echo bytes that are not UTF-8.
  if (!base::is_valid_utf8(message)) {
    value =
        nlohmann::json::parse(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  responder.reject(std::move(value));
}

// Whether dump() encodes the value: it refuses exactly the texts and keys that are not UTF-8.
inline bool encodes_as_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::string:
      return base::is_valid_utf8(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::object:
      for (auto entry = value.begin(); entry != value.end(); ++entry) {
        if (!base::is_valid_utf8(entry.key()) || !encodes_as_json(entry.value()))
          return false;
      }
      return true;
    case nlohmann::json::value_t::array:
      for (const auto& item : value) {
        if (!encodes_as_json(item))
          return false;
      }
      return true;
    default:
      return true;
  }
}

// A typed error: its JSON object, whose keys are sorted so that "type" comes last.
inline void reject_typed(Responder& responder, nlohmann::json error) {
  // Checked here so that the page never receives an error it cannot decode; only a refused one
  // is encoded, for the encoder's message.
  if (!encodes_as_json(error)) {
    try {
      (void)error.dump();
    } catch (const std::exception& e) {
      responder.reject(nlohmann::json(e.what()));
      return;
    }
  }
  responder.reject(std::move(error));
}

}  // namespace quorla::bindings
