/*
 * Checks the conversion of JSON text to pure ASCII: the escape of a single code point, the
 * untouched return of text that is ASCII already, and the handling of invalid bytes, which is
 * compared with the lossy UTF-8 decoder so that the two cannot drift apart.
 */
#include "base/json_ascii.h"

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace quorla::base {
namespace {

TEST(JsonAscii, EscapesCodePointsAsJsonEncodersDo) {
  // Code points above U+FFFF become a surrogate pair. For U+1F680, taking off 0x10000 leaves
  // 0xF680; its upper ten bits, 0x3D, give d83d and its lower ten, 0x280, give de80.
  const struct {
    char32_t code_point;
    std::string escape;
  } cases[] = {
      {U'\u007F', "\\u007f"},
      {U'\u00E9', "\\u00e9"},
      {U'\u2028', "\\u2028"},
      {U'\uFFFF', "\\uffff"},
      {U'\U00010000', "\\ud800\\udc00"},
      {U'\U0001F680', "\\ud83d\\ude80"},
      {U'\U0010FFFF', "\\udbff\\udfff"},
  };
  for (const auto& c : cases) {
    // The leading "x" shows that the escape is appended and does not replace the text.
    std::string out = "x";
    append_json_escape(out, c.code_point);
    EXPECT_EQ(out, "x" + c.escape) << static_cast<std::uint32_t>(c.code_point);
  }
}

TEST(JsonAscii, AnAsciiTextComesBackUntouchedWithoutACopy) {
  // Long enough to live on the heap and to cross the word-at-a-time scan's blocks.
  std::string text = "{\"ok\":[\"" + std::string(200, 'x') + "\\u00e9\\\"\",\"\x7f\"]}";
  const std::string original = text;
  const char* buffer = text.data();
  std::string out = ascii_json(std::move(text));
  EXPECT_EQ(out, original);
  EXPECT_EQ(out.data(), buffer);
  EXPECT_TRUE(is_ascii(out));
  EXPECT_FALSE(is_ascii(original + "\xC3\xA9"));
  EXPECT_FALSE(is_ascii(std::string(100, 'a') + "\xF0\x9F\x98\x80" + std::string(100, 'a')));
}

TEST(JsonAscii, BytesThatAreNotUtf8BecomeOneReplacementEachAsTheLossyDecoderSays) {
  const std::string cases[] = {
      "\"a\xFF"
      "b\"",
      "\"\xE2\x82\"",          // truncated
      "\"\xC0\xAF\"",          // overlong
      "\"\xED\xA0\x80\"",      // surrogate
      "\"\xE2\x82\xAC\xE2\"",  // a good character, then a lone lead byte
  };
  for (const std::string& text : cases) {
    std::string expected;
    for (char32_t c : decode_utf8_lossy(text)) {
      if (c < 0x80)
        expected += static_cast<char>(c);
      else
        append_json_escape(expected, c);
    }
    EXPECT_EQ(ascii_json(text), expected) << text;
  }
  EXPECT_EQ(ascii_json("\"a\xFF"
                       "b\""),
            "\"a\\ufffdb\"");
}

}  // namespace
}  // namespace quorla::base
