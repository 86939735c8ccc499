/*
 * Checks what a rejected command hands to its responder, for plain texts and for structured
 * errors. Both paths must end in a value that can itself be encoded as JSON, but they get there
 * differently: a text has its invalid bytes replaced, while a structured error with an invalid
 * byte is dropped in favour of the encoder's message. `Recorder` keeps the value so that its
 * encoding can be compared byte for byte.
 */
#include "src/bindings/answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorla::bindings {
namespace {

// Keeps the last rejection and fails the test on a resolve. The optional stays empty when no
// answer came, which a rejection with a JSON null could not be told from otherwise.
class Recorder : public Responder {
 public:
  void resolve(std::string) override { ADD_FAILURE() << "a rejection resolved"; }
  void reject(nlohmann::json error) override { error_ = std::move(error); }
  std::optional<nlohmann::json> error_;
};

TEST(RejectText, TheTextReachesThePageWithReplacementsForBytesThatAreNotUtf8) {
  struct Case {
    const char* name;
    std::string message;
    // The rejection as the page receives it (compact JSON, non-ASCII as written).
    std::string sent;
  };
  using namespace std::string_literals;
  // The `s` suffix on the NUL case keeps the full length; as a plain literal the message would end
  // after "a".
  const Case cases[] = {
      {"ascii", "no such task", R"("no such task")"},
      {"empty", "", R"("")"},
      {"two, three and four byte characters", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      {"quote, backslash and control character", "a\"b\\c\n", R"("a\"b\\c\n")"},
      {"NUL inside", "a\0b"s, R"("a\u0000b")"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
      {"replacement character itself", "\xEF\xBF\xBD", "\"\xEF\xBF\xBD\""},
      {"stray byte", "a\xFF-b", "\"a\xEF\xBF\xBD-b\""},
      {"lone continuation byte", "\x80x", "\"\xEF\xBF\xBDx\""},
      {"overlong slash", "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"overlong three bytes", "\xE0\x80\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"truncated at the end", "ok \xE2\x82", "\"ok \xEF\xBF\xBD\""},
      {"truncated before ASCII", "\xE2\x82z", "\"\xEF\xBF\xBDz\""},
      {"bad file name in a message", "cannot open /v/\xE9t\xE9.md",
       "\"cannot open /v/\xEF\xBF\xBDt\xEF\xBF\xBD.md\""},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    reject_text(recorder, c.message);
    // `dump()` throws on invalid UTF-8 by default, so the comparison below also fails if a bad
    // byte was stored unreplaced.
    ASSERT_TRUE(recorder.error_.has_value()) << c.name;
    ASSERT_TRUE(recorder.error_->is_string()) << c.name;
    // What the page receives must itself encode, and be the text, replacements included.
    EXPECT_EQ(recorder.error_->dump(), c.sent) << c.name;
  }
}

TEST(RejectTyped, AnErrorThatCannotBeEncodedIsReplacedByTheEncodersMessage) {
  using nlohmann::json;
  struct Case {
    const char* name;
    json error;
    // The rejection as dump() gives it.
    std::string sent;
  };
  const json nested_bad = {{"type", "io"}, {"paths", {"a", json::array({"ok", "b\xFF"})}}};
  // The indexes count bytes within the one string that failed, not within the whole error. In
  // "/v/\xE9t" the byte E9 at index 3 opens a three-byte sequence, and the "t" (0x74) at index 4
  // is where it breaks. Expected objects list their keys sorted, as `nlohmann::json` stores them.
  const Case cases[] = {
      {"plain", {{"type", "notFound"}, {"id", "a"}}, R"({"id":"a","type":"notFound"})"},
      {"characters beyond ASCII",
       {{"type", "io"}, {"path", "caf\xC3\xA9"}},
       "{\"path\":\"caf\xC3\xA9\",\"type\":\"io\"}"},
      {"numbers, flags and null",
       {{"type", "x"}, {"n", 1.5}, {"ok", false}, {"none", nullptr}},
       R"({"n":1.5,"none":null,"ok":false,"type":"x"})"},
      {"bad byte in a value",
       {{"type", "io"}, {"path", "/v/\xE9t\xE9.md"}},
       R"("[json.exception.type_error.316] invalid UTF-8 byte at index 4: 0x74")"},
      {"bad byte in a key",
       {{"type", "io"}, {"k\xC0\xAF", 1}},
       R"("[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xC0")"},
      {"bad byte deeper inside", nested_bad,
       R"("[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xFF")"},
  };
  for (const auto& c : cases) {
    Recorder recorder;
    reject_typed(recorder, c.error);
    ASSERT_TRUE(recorder.error_.has_value()) << c.name;
    EXPECT_EQ(recorder.error_->dump(), c.sent) << c.name;
  }
}

}  // namespace
}  // namespace quorla::bindings
