/*
 * Checks how deep links are picked out of launch arguments, how the schemes are read from the
 * settings, and how the current list is kept. The filter is a plain function of arguments and
 * schemes; DeepLinks holds the schemes, returns the links of each launch and remembers the last
 * list that was not empty. The final test calls it from several threads at once to show that a
 * list is replaced as a whole.
 */
#include "platform/extensions/deep_link/deep_link_urls.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorla::ext::deep_link {
namespace {

using Texts = std::vector<std::string>;

// A scheme counts only at the start of an argument and with something after its colon: quorla:b is
// taken, while quorla: alone and a path that merely contains a link are not.
TEST(DeepLinkUrls, OnlyLinksOfTheConfiguredSchemesAreTaken) {
  const Texts schemes = {"quorla"};
  struct Case {
    const char* name;
    Texts args;
    Texts expected;
  };
  const Case cases[] = {
      {"a link after the program path",
       {"/usr/bin/quorla-desktop", "quorla://task/abc?x=1"},
       {"quorla://task/abc?x=1"}},
      {"several, in order", {"quorla://a", "--flag", "quorla:b"}, {"quorla://a", "quorla:b"}},
      {"the scheme in any case", {"QUORLA://open", "Quorla://x"}, {"QUORLA://open", "Quorla://x"}},
      {"other schemes and look-alikes",
       {"https://quorla.app", "quorla-app://localhost/index.html", "xquorla://a", "quorla",
        "quorla:", "quorla//a", "/home/u/quorla://a"},
       {}},
      {"blanks and control characters", {"quorla://a b", "quorla://a\nb", "quorla://\x7f"}, {}},
      {"no arguments", {}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(filter_deep_links(c.args, schemes), c.expected) << c.name;
  EXPECT_EQ(filter_deep_links({"quorla://a", "other:b"}, {}), Texts{});
  EXPECT_EQ(filter_deep_links({"quorla://a", "other:b", "x:y"}, {"other", "quorla"}),
            (Texts{"quorla://a", "other:b"}));
}

TEST(DeepLinkUrls, SettingsGiveTheSchemesOrStopStartUp) {
  EXPECT_EQ(
      deep_link_schemes(nlohmann::json::parse(R"({"desktop": {"schemes": ["quorla"]}})")).value(),
      Texts{"quorla"});
  for (const char* none : {"null", "{}", R"({"desktop": {}})", R"({"desktop": {"schemes": []}})"})
    EXPECT_EQ(deep_link_schemes(nlohmann::json::parse(none)).value(), Texts{}) << none;
  // Each text is valid JSON, so the failure comes from the check of the settings: a wrong type at
  // some level, or a scheme that is empty, holds a blank or starts with a digit.
  for (const char* bad :
       {"[]", "\"quorla\"", R"({"desktop": []})", R"({"desktop": {"schemes": "quorla"}})",
        R"({"desktop": {"schemes": [1]}})", R"({"desktop": {"schemes": ["quo rla"]}})",
        R"({"desktop": {"schemes": ["1abc"]}})", R"({"desktop": {"schemes": [""]}})"})
    EXPECT_FALSE(deep_link_schemes(nlohmann::json::parse(bad))) << bad;
}

TEST(DeepLinkUrls, TheCurrentListIsTheLastNonEmptyOne) {
  DeepLinks links({"quorla"});
  EXPECT_EQ(links.current(), std::nullopt);
  EXPECT_EQ(links.accept({"/bin/app", "--automation"}), Texts{});
  EXPECT_EQ(links.current(), std::nullopt) << "a launch without links leaves none current";
  EXPECT_EQ(links.accept({"quorla://one", "quorla://two"}),
            (Texts{"quorla://one", "quorla://two"}));
  EXPECT_EQ(links.accept({"https://x"}), Texts{});
  EXPECT_EQ(links.current(), (Texts{"quorla://one", "quorla://two"}));
  EXPECT_EQ(links.accept({"quorla://three"}), Texts{"quorla://three"});
  EXPECT_EQ(links.current(), Texts{"quorla://three"});
}

TEST(DeepLinkUrls, ListsFromSeveralThreadsAreNeverMixed) {
  DeepLinks links({"quorla"});
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Each thread passes its own link twice, so a list mixed from two calls would show two
    // different links or a length other than 2.
    threads.emplace_back([&links, t] {
      const std::string link = "quorla://" + std::to_string(t);
      for (int i = 0; i < 500; ++i)
        links.accept({link, link});
    });
  }
  for (int i = 0; i < 500; ++i) {
    auto current = links.current();
    // Nothing is current until the first accept has run, so an empty answer is allowed here.
    if (current) {
      ASSERT_EQ(current->size(), 2u);
      ASSERT_EQ((*current)[0], (*current)[1]);
    }
  }
  for (auto& thread : threads)
    thread.join();
}

}  // namespace
}  // namespace quorla::ext::deep_link
