/*
 * Checks how locale_tag turns three POSIX locale values, passed as arguments instead of read from
 * the environment, into a language tag or nothing.
 */
#include <gtest/gtest.h>

#include "platform/extensions/os/locale.h"

namespace quorla::ext::os {
namespace {

TEST(Locale, FromThePosixVariables) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    std::optional<std::string> expected;
  };
  // The first value that is neither null nor empty decides alone, even when it yields no tag. Its
  // encoding and modifier are cut and the underscore becomes a hyphen: sr_RS.UTF-8@latin gives
  // sr-RS. With .UTF-8 nothing is left after the cut, and _GB has no language part, so both give
  // nullopt.
  const Case cases[] = {
      {nullptr, nullptr, "en_GB.UTF-8", "en-GB"},
      {nullptr, nullptr, "de_DE", "de-DE"},
      {nullptr, nullptr, "fr", "fr"},
      {nullptr, nullptr, "sr_RS.UTF-8@latin", "sr-RS"},
      {nullptr, nullptr, "ca_ES@valencia", "ca-ES"},
      {"nl_NL.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "nl-NL"},  // LC_ALL first
      {"", "de_DE.UTF-8", "en_US.UTF-8", "de-DE"},             // empty counts as unset
      {nullptr, "", "en_US.UTF-8", "en-US"},
      {nullptr, nullptr, "C", std::nullopt},
      {nullptr, nullptr, "C.UTF-8", std::nullopt},
      {nullptr, nullptr, "POSIX", std::nullopt},
      {"C", nullptr, "en_GB.UTF-8", std::nullopt},  // LC_ALL=C wins: no language
      {nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, nullptr, "", std::nullopt},
      {nullptr, nullptr, ".UTF-8", std::nullopt},
      {nullptr, nullptr, "en_GB/../x", std::nullopt},
      {nullptr, nullptr, "_GB", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(locale_tag(c.lc_all, c.lc_messages, c.lang), c.expected)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_messages ? c.lc_messages : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace quorla::ext::os
