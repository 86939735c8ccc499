/*
 * Decodes, validates, re-encodes and trims UTF-8 held in byte strings. The lossy converters and
 * the one-character entry point share a single decoder, which takes an index by reference and
 * moves it forward at least one byte per call, so loops over a string end. The validator is a
 * separate pass that applies the same byte ranges but stops at the first error. Trimming works on
 * bytes: two functions give the length of one white-space character at an edge, and the trimmers
 * cut that much until they get 0.
 */
#include "base/utf8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace quorla::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the sequence at bytes[i]; returns the code point and advances i past the bytes used.
// An invalid sequence consumes its maximal valid prefix (at least one byte) and gives U+FFFD.
char32_t decode_one(std::string_view bytes, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  // C0 and C1 could only begin overlong forms of values below 0x80, so they fall through to the
  // invalid branch.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // E0 A0 80 is U+0800, the first value that needs three bytes; a smaller second byte would be
    // an overlong form.
    if (lead == 0xE0)
      low = 0xA0;
    // ED 9F BF is U+D7FF; a larger second byte would give a surrogate.
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    // F0 90 80 80 is U+10000, the first value that needs four bytes.
    if (lead == 0xF0)
      low = 0x90;
    // F4 8F BF BF is U+10FFFF, the last code point.
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  std::size_t j = i + 1;
  for (std::size_t k = 1; k < length; ++k, ++j) {
    if (j >= bytes.size()) {
      i = j;
      return kReplacement;
    }
    const auto byte = static_cast<unsigned char>(bytes[j]);
    const bool ok = k == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
    // The byte that does not fit is left for the next call: E2 82 41 gives U+FFFD and then 'A'.
    if (!ok) {
      i = j;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (byte & 0x3F);
  }
  i = j;
  return value;
}

}  // namespace

char32_t decode_utf8_at(std::string_view bytes, std::size_t& i) {
  return decode_one(bytes, i);
}

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  // A code point takes at least one byte, so this is always enough room.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();)
    out.push_back(decode_one(bytes, i));
  return out;
}

// Expects a code point up to U+10FFFF that is not a surrogate, as the decoder returns; neither is
// checked here.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a starting size: one invalid byte becomes the three bytes of U+FFFD, so the result can
  // outgrow the input.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();)
    append_utf8(out, decode_one(bytes, i));
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto continuation = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  // Most text is ASCII: sixteen bytes at a time while no byte has its high bit set.
  constexpr std::uint64_t kHighBits = 0x8080808080808080u;
  while (i < n) {
    while (n - i >= 16) {
      std::uint64_t a = 0, b = 0;
      // memcpy reads the eight bytes at any alignment.
      std::memcpy(&a, bytes.data() + i, 8);
      std::memcpy(&b, bytes.data() + i + 8, 8);
      if (((a | b) & kHighBits) != 0)
        break;
      i += 16;
    }
    // The block loop may have used up the text, and at(n) would read past its end.
    if (i == n)
      break;
    unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!continuation(i + 1))
        return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      // The bounds checks in continuation() must come before at(i + 1) below.
      if (!continuation(i + 1) || !continuation(i + 2))
        return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xE0 && c1 < 0xA0)
        return false;  // overlong
      if (c == 0xED && c1 >= 0xA0)
        return false;  // surrogate
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
        return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xF0 && c1 < 0x90)
        return false;  // overlong
      if (c == 0xF4 && c1 >= 0x90)
        return false;  // past U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

// Unicode white space beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

std::size_t trailing_space_length(std::string_view text) {
  if (text.empty())
    return 0;
  if (is_ascii_space(text.back()))
    return 1;
  // Each entry is one whole character with its own lead byte, so no entry is the end of another
  // and their order does not matter.
  for (std::string_view space : kWideSpaces) {
    if (text.ends_with(space))
      return space.size();
  }
  return 0;
}

std::size_t leading_space_length(std::string_view text) {
  if (text.empty())
    return 0;
  if (is_ascii_space(text.front()))
    return 1;
  for (std::string_view space : kWideSpaces) {
    if (text.starts_with(space))
      return space.size();
  }
  return 0;
}

std::string_view trim_end(std::string_view text) {
  while (std::size_t n = trailing_space_length(text))
    text.remove_suffix(n);
  return text;
}

std::string_view trim(std::string_view text) {
  // Text that is all white space becomes empty here, and trim_end then returns it at once.
  while (std::size_t n = leading_space_length(text))
    text.remove_prefix(n);
  return trim_end(text);
}

}  // namespace quorla::base
