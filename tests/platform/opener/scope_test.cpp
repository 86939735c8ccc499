/*
 * Runs check_url and check_path over tables that pair each input with its exact refusal text, or
 * with an empty string when it must pass. Both functions take a value and a list of scopes, each
 * holding allowed and then denied patterns. The path table's scope matches everything, so refusals
 * there come from the checks on the path itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/extensions/opener/scope.h"

namespace quorla::ext::opener {
namespace {

// The main window's scopes for open_url: the grant's {"url": "obsidian://*"} and the opener's
// global scope.
const std::vector<Patterns> kOpenUrlScopes = {
    {{"obsidian://*"}, {}},
    {{"mailto:*", "tel:*", "http://*", "https://*"}, {}},
};

TEST(OpenerScope, Urls) {
  struct Case {
    std::string url;
    std::string error;  // empty: allowed
  };
  const Case cases[] = {
      {"obsidian://open?path=%2Fhome%2Fu%2FTasks%2Fbuy%20milk.md", ""},
      {"https://quorla.app/help", ""},
      {"http://example.com/a/b?c=d#e", ""},
      {"mailto:someone@example.com", ""},
      {"tel:+441234567890", ""},
      {"file:///home/u/Tasks/buy%20milk.md",
       "Not allowed to open url file:///home/u/Tasks/buy%20milk.md"},
      {"javascript:alert(1)", "Not allowed to open url javascript:alert(1)"},
      {"HTTPS://quorla.app/help", "Not allowed to open url HTTPS://quorla.app/help"},
      {"Obsidian://open?path=x", "Not allowed to open url Obsidian://open?path=x"},
      {"ftp://example.com/file", "Not allowed to open url ftp://example.com/file"},
      {"quorla://open?path=x", "Not allowed to open url quorla://open?path=x"},
      {" https://quorla.app", "Not a valid url"},
      {"https://quorla.app/\nX-Injected: 1", "Not a valid url"},
      {"https://quorla.app/\x1b[31m", "Not a valid url"},
      {std::string("https://quorla.app/\0evil", 24), "Not a valid url"},
      {"obsidian", "Not a valid url"},
      {"", "Not a valid url"},
  };
  for (const Case& c : cases) {
    auto result = check_url(c.url, kOpenUrlScopes);
    if (c.error.empty()) {
      // The streamed part runs only when the expectation fails, so error() is not read from a
      // successful result.
      EXPECT_TRUE(result) << c.url << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << c.url;
      EXPECT_EQ(result.error(), c.error) << c.url;
    }
  }
  // Without the grant's scope, links to the note application are refused.
  EXPECT_FALSE(check_url("obsidian://open?path=x", {kOpenUrlScopes[1]}));
}

TEST(OpenerScope, DeniedPatternsWinAndNoScopeAllowsNothing) {
  const std::vector<Patterns> scopes = {{{"https://*"}, {}}, {{}, {"https://blocked.example/*"}}};
  EXPECT_TRUE(check_url("https://fine.example/x", scopes));
  EXPECT_FALSE(check_url("https://blocked.example/x", scopes));
  EXPECT_FALSE(check_url("https://fine.example/x", {}));
  EXPECT_FALSE(check_path("/home/u/a.md", {}));
}

TEST(OpenerScope, Paths) {
  const std::vector<Patterns> everything = {{{"**"}, {}}};
  struct Case {
    std::string path;
    std::string error;
  };
  // The explicit lengths carry the NUL through: 9 + 1 + 3 = 13 for the path, and 22 more for the
  // message prefix makes 35.
  const Case cases[] = {
      {"/home/u/Tasks/buy milk.md", ""},
      {"/home/u/.hidden/x.md", ""},
      {"/home/u/Tasks/tab\there\nnewline.md", ""},  // a legal file name: opened as a file URI
      {"/home/u/Tasks/$(touch pwned);.md", ""},
      {"Tasks/relative.md", "Not an absolute path: Tasks/relative.md"},
      {"", "Not an absolute path: "},
      {std::string("/home/u/a\0.md", 13), std::string("Not an absolute path: /home/u/a\0.md", 35)},
  };
  for (const Case& c : cases) {
    auto result = check_path(c.path, everything);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << c.path << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error(), c.error) << c.path;
    }
  }
}

}  // namespace
}  // namespace quorla::ext::opener
