/*
 * Turns text into pure ASCII by copying its ASCII runs whole and escaping each character between
 * them. One scan for the next non-ASCII byte serves both the plain test and the rewriting. The
 * rewriting alternates between decoding one character and copying the run after it.
 */
#include "base/json_ascii.h"

#include <cstdint>
#include <cstring>

#include "base/utf8.h"

namespace quorla::base {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void append_unit(std::string& out, char32_t unit) {
  const char escape[6] = {'\\',
                          'u',
                          kHex[(unit >> 12) & 0xf],
                          kHex[(unit >> 8) & 0xf],
                          kHex[(unit >> 4) & 0xf],
                          kHex[unit & 0xf]};
  out.append(escape, sizeof escape);
}

// The offset of the first byte with its high bit set, or the size.
std::size_t ascii_prefix(std::string_view text) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // A block with a high bit anywhere is left to the byte loop below, which finds the exact offset.
  while (n - i >= 32) {
    std::uint64_t words[4];
    std::memcpy(words, text.data() + i, sizeof words);
    if (((words[0] | words[1] | words[2] | words[3]) & kHighBits) != 0)
      break;
    i += 32;
  }
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80)
    ++i;
  return i;
}

}  // namespace

void append_json_escape(std::string& out, char32_t code_point) {
  if (code_point < 0x10000) {
    append_unit(out, code_point);
    return;
  }
  const char32_t offset = code_point - 0x10000;
  append_unit(out, 0xD800 + (offset >> 10));
  append_unit(out, 0xDC00 + (offset & 0x3FF));
}

bool is_ascii(std::string_view text) {
  return ascii_prefix(text) == text.size();
}

std::string ascii_json(std::string text) {
  std::size_t i = ascii_prefix(text);
  if (i == text.size())
    return text;
  const std::string_view bytes(text);
  std::string out;
  // Most wide characters take two or three bytes and become six.
  out.reserve(text.size() + (text.size() - i) / 2 + 16);
  out.append(bytes.substr(0, i));
  // Each pass starts on a byte with its high bit set, because the ASCII run before it stopped
  // there.
  while (i < bytes.size()) {
    append_json_escape(out, decode_utf8_at(bytes, i));
    const std::size_t run = ascii_prefix(bytes.substr(i));
    out.append(bytes.substr(i, run));
    i += run;
  }
  return out;
}

}  // namespace quorla::base
