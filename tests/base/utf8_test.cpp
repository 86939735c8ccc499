/*
 * Checks that lossy decoding keeps valid UTF-8 as it is and puts U+FFFD for what is invalid, both
 * as bytes and as code points.
 */
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace quorla::base {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalInvalidSequenceOnce) {
  // E2 82 begins a valid sequence, so it gets one mark together; ED A0 cannot begin one, so each
  // byte gets its own.
  const struct {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"plain.md", "plain.md"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},  // truncated three-byte sequence: one mark
      {"\xE2\x82x",
       "\xEF\xBF\xBD"
       "x"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: both bytes invalid
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(decode_utf8_lossy("a\xC3\xA9\xFF"), (std::u32string{U'a', U'\u00E9', U'\uFFFD'}));
}

}  // namespace
}  // namespace quorla::base
