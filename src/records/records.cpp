/*
 * Builds the texts the record code shares: the unknown-variant error, JSON string literals, debug
 * forms of values, and the wording and place of JSON errors. The functions keep no state between
 * calls. Most return a fresh string, while the literal writer appends to its caller's buffer and
 * reports bad UTF-8 through its result.
 */
#include "src/records/json.h"
#include "src/records/json_text.h"

#include <algorithm>

#include "base/json_ascii.h"

namespace quorla::records {

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = "unknown variant `";
  text += name;
  text += "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += '`';
    text += names[i];
    text += '`';
  }
  return text;
}

// Returns false at the first byte that starts no well-formed UTF-8 sequence. By then out holds the
// opening quote and perhaps earlier text, so the caller must discard what was appended.
bool append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  // Must run before an escape is appended and before run moves on, or the pending plain bytes are
  // lost or land out of order.
  auto flush = [&] { out.append(text.data() + run, i - run); };
  auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
    return at < size && bytes[at] >= low && bytes[at] <= high;
  };
  while (i < size) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x7f) {
      if (c == '"' || c == '\\') {
        flush();
        out += '\\';
        out += static_cast<char>(c);
        run = ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      flush();
      switch (c) {
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
      }
      run = ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    // Lead bytes 0xc0 and 0xc1 could only start overlong forms, so they match no branch and length
    // stays 0.
    if (c >= 0xc2 && c <= 0xdf) {
      length = continuation(i + 1, 0x80, 0xbf) ? 2 : 0;
      code_point = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
      // The second byte's range excludes overlong forms after 0xe0 and the surrogates U+D800 to
      // U+DFFF after 0xed.
      const unsigned char low = c == 0xe0 ? 0xa0 : 0x80;
      const unsigned char high = c == 0xed ? 0x9f : 0xbf;
      length = continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xbf) ? 3 : 0;
      code_point = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      // These bounds exclude overlong forms after 0xf0 and values above U+10FFFF after 0xf4.
      const unsigned char low = c == 0xf0 ? 0x90 : 0x80;
      const unsigned char high = c == 0xf4 ? 0x8f : 0xbf;
      length = continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xbf) &&
                       continuation(i + 3, 0x80, 0xbf)
                   ? 4
                   : 0;
      code_point = c & 0x07;
    }
    if (length == 0)
      return false;
    // Each continuation byte adds six bits: e2 82 ac goes 0x2, 0x82, 0x20ac.
    for (std::size_t k = 1; k < length; ++k)
      code_point = (code_point << 6) | (bytes[i + k] & 0x3f);
    flush();
    base::append_json_escape(out, code_point);
    i += length;
    run = i;
  }
  flush();
  out += '"';
  return true;
}

// dump() throws on invalid UTF-8, unlike append_json_string, which returns false.
std::string debug_value(const std::string& text) {
  return nlohmann::json(text).dump();
}

std::string debug_value(bool flag) {
  return flag ? "true" : "false";
}

std::string debug_value(const std::vector<std::string>& texts) {
  std::string text = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    text += (i == 0 ? "" : ", ") + debug_value(texts[i]);
  }
  return text + "]";
}

// Drops the library's "[json.exception...] " tag; a text without it is returned whole.
std::string json_error_description(const char* what) {
  std::string_view text(what);
  if (text.starts_with("[json.exception.")) {
    if (auto end = text.find("] "); end != std::string_view::npos) {
      text.remove_prefix(end + 2);
    }
  }
  return std::string(text);
}

namespace detail {

std::string position_text(std::string_view text, std::size_t offset) {
  std::string_view before = text.substr(0, offset);
  std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t line_start = before.rfind('\n');
  std::size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
  return fmt::format("line {}, column {}", line, column);
}

// A consumed count may include the byte that ended the number: "12," with 3 consumed gives 2,
// while "12" with 2 stays 2.
std::size_t number_end(std::string_view text, std::size_t consumed) {
  std::size_t offset = std::min(consumed, text.size());
  if (offset > 0 &&
      std::string_view("0123456789.eE+-").find(text[offset - 1]) == std::string_view::npos) {
    --offset;
  }
  return offset;
}

}  // namespace detail
}  // namespace quorla::records
