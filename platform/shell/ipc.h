// The wire form between the page interface and the shell. A page sends one JSON text per
// request: {"cmd": text, "args": value (an object, normally), "page": page-instance id}. The shell
// answers with an envelope text: {"ok": value} or {"err": value}, or for a large list
// {"parts": [id, count]} and then one answer per request {"part": [id, index]} (answer_parts.h).
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace quorla::shell {

inline constexpr std::size_t kMaxMessageBytes = 64u << 20;
inline constexpr std::size_t kMaxMessageDepth = 128;

struct Message {
  std::string cmd;
  nlohmann::json args;  // as sent; an empty object when absent or null
  std::string page;
};

// Refuses, with a text, anything that is not a well-formed request within the limits.
std::expected<Message, std::string> parse_message(std::string_view text);

std::string ok_envelope(std::string_view json_value);
// What ok_envelope puts before and after the value, for answers written into their envelope.
inline constexpr std::string_view kOkEnvelopeStart = "{\"ok\":";
inline constexpr char kEnvelopeEnd = '}';
std::string err_envelope(std::string_view json_value);
// A text error as an envelope.
std::string err_text_envelope(std::string_view message);

}  // namespace quorla::shell
