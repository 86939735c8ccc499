/*
 * Checks the two ends of a request's way through the message layer: parse_message, which turns a
 * request text into a command, arguments and page id or a fixed error text, and the envelope
 * functions, which wrap an answer. The size, depth, syntax and field checks have an order, and
 * several cases carry two faults at once to pin down which one is reported.
 */
#include <gtest/gtest.h>

#include "platform/shell/ipc.h"

namespace {

using quorla::shell::parse_message;

TEST(Message, WellFormedRequestsAreRead) {
  auto message = parse_message(R"({"cmd":"list_tasks","args":{"id":"a"},"page":"0f3a"})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(message->cmd, "list_tasks");
  EXPECT_EQ(message->args, nlohmann::json({{"id", "a"}}));
  EXPECT_EQ(message->page, "0f3a");

  // Absent and null arguments both become an empty object, so a command sees the same thing either
  // way.
  for (const char* no_args :
       {R"({"cmd":"x","page":"p1"})", R"({"cmd":"x","args":null,"page":"p1"})"}) {
    auto bare = parse_message(no_args);
    ASSERT_TRUE(bare) << no_args;
    EXPECT_EQ(bare->args, nlohmann::json::object()) << no_args;
  }

  // A payload that is not an object reaches the command as sent: the dispatcher answers it by
  // its own rules (a required key is missing, an optional one absent).
  for (const char* text : {"[1]", "\"text\"", "42", "true", "[]"}) {
    auto message = parse_message(std::string(R"({"cmd":"x","page":"p","args":)") + text + "}");
    ASSERT_TRUE(message) << text;
    EXPECT_EQ(message->args, nlohmann::json::parse(text)) << text;
  }
}

TEST(Message, MalformedRequestsAreRefusedWithAText) {
  struct Case {
    std::string text;
    const char* error;
  };
  // The errors follow the stages of reading: valid JSON, then an object, then a usable command
  // name, then a usable page id. A name that is present but of the wrong type, empty or 300
  // characters long is reported just like a missing one, and so is a page id containing a space.
  const Case cases[] = {
      {"", "request is not valid JSON"},
      {"{\"cmd\":", "request is not valid JSON"},
      {"[1,2]", "request is not an object"},
      {"\"list_tasks\"", "request is not an object"},
      {"42", "request is not an object"},
      {R"({"args":{},"page":"p"})", "request has no command name"},
      {R"({"cmd":7,"page":"p"})", "request has no command name"},
      {R"({"cmd":"","page":"p"})", "request has no command name"},
      {R"({"cmd":")" + std::string(300, 'x') + R"(","page":"p"})", "request has no command name"},
      {R"({"cmd":"x"})", "request has no page id"},
      {R"({"cmd":"x","page":"a b"})", "request has no page id"},
  };
  for (const auto& c : cases) {
    auto message = parse_message(c.text);
    ASSERT_FALSE(message) << c.text;
    EXPECT_EQ(message.error(), c.error) << c.text;
  }
}

TEST(Message, DeepAndHugeRequestsAreRefusedBeforeParsing) {
  // The brackets balance and the JSON is valid, so nothing but the depth can be the reason for
  // refusal.
  std::string deep = R"({"cmd":"x","page":"p","args":{"a":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}}";
  auto refused = parse_message(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "request nested too deeply");

  // The depth is judged before the JSON: a text too deep is refused as such wherever it goes
  // wrong, and the limit counts the request object too.
  auto nested = [](std::size_t depth, std::string_view before, std::string_view after) {
    // With depth 3 and nothing added this gives {"cmd":"x","page":"p","args":[[[]]]}. The text in
    // before lands ahead of the brackets, and after lands between them and the closing brace.
    return R"({"cmd":"x","page":"p",)" + std::string(before) + R"("args":)" +
           std::string(depth, '[') + std::string(depth, ']') + std::string(after) + "}";
  };
  struct Case {
    std::string text;
    const char* error;  // nullptr: read
  };
  // The cases sit on both sides of the limit: kMaxMessageDepth arrays inside the request are read,
  // one more is refused. The bare x comes before the brackets, so a parser that stopped at its
  // first error would never see the depth; one level less, the same x is reported as invalid JSON.
  const Case cases[] = {
      {nested(quorla::shell::kMaxMessageDepth, "", ""), nullptr},
      {nested(quorla::shell::kMaxMessageDepth + 1, "", ""), "request nested too deeply"},
      {nested(quorla::shell::kMaxMessageDepth + 1, R"("a":x,)", ""), "request nested too deeply"},
      {nested(quorla::shell::kMaxMessageDepth + 1, "", ",,"), "request nested too deeply"},
      {nested(quorla::shell::kMaxMessageDepth, R"("a":x,)", ""), "request is not valid JSON"},
      {nested(quorla::shell::kMaxMessageDepth, "", "]"), "request is not valid JSON"},
      {nested(3, "", "} trailing"), "request is not valid JSON"},
  };
  for (const auto& c : cases) {
    auto message = parse_message(c.text);
    if (c.error == nullptr) {
      EXPECT_TRUE(message) << c.text;
    } else {
      ASSERT_FALSE(message) << c.text;
      EXPECT_EQ(message.error(), c.error) << c.text;
    }
  }

  // Brackets inside texts do not count.
  std::string texts = R"({"cmd":"x","page":"p","args":{"a":")" + std::string(1000, '[') + "\"}}";
  EXPECT_TRUE(parse_message(texts));

  // One byte over the limit, and all spaces, which is not valid JSON either: getting the size
  // error shows that the length is judged before the syntax.
  std::string huge(quorla::shell::kMaxMessageBytes + 1, ' ');
  auto too_big = parse_message(huge);
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error(), "request too large");
}

TEST(Envelope, WrapsValuesAndTexts) {
  // ok_envelope and err_envelope take text that is already JSON and insert it unchanged, so plain
  // text would break the result. err_text_envelope takes plain text and does the quoting and
  // escaping itself.
  EXPECT_EQ(quorla::shell::ok_envelope("[1,2]"), R"({"ok":[1,2]})");
  EXPECT_EQ(quorla::shell::err_envelope(R"({"type":"internal"})"),
            R"({"err":{"type":"internal"}})");
  EXPECT_EQ(quorla::shell::err_text_envelope("say \"no\""), R"({"err":"say \"no\""})");
}

}  // namespace
