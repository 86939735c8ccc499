/*
 * Checks which window may call which command, using the real permission set of the application and
 * small hand-made ones. A check takes a command key, the labels of the caller and whether the page
 * is local, and gives either the scopes attached to the grant or a refusal text. The table of
 * cases is the readable record of what each window is meant to reach. The glob tests cover the
 * matching of patterns such as "quick-*".
 */
#include <gtest/gtest.h>

#include "config/app/context.h"
#include "platform/shell/acl.h"

namespace {

// The set is built on first use and then shared by the tests; handing out a const reference keeps
// one test from changing it for another.
const quorla::shell::PermissionSet& permissions() {
  static const auto set = quorla::config::permission_set();
  return set;
}

// Reduces a check to yes or no for a local page, using the same label for both label arguments.
bool allowed(const char* key, const char* window) {
  return permissions().check(key, window, window, /*local=*/true).has_value();
}

TEST(PermissionSet, GrantsWhatThePagesCallToTheWindowsThatCallIt) {
  struct Case {
    const char* key;
    bool main;
    bool quick_pane;
  };
  // Rows with false twice are as important as the grants: they pin commands that neither window
  // may call, including one whose plugin name is made up.
  const Case cases[] = {
      {"plugin:app|version", true, true},
      {"plugin:event|listen", true, true},
      {"plugin:event|unlisten", true, true},
      {"plugin:event|emit", true, true},
      {"plugin:menu|new", true, true},
      {"plugin:menu|popup", true, true},
      {"plugin:dialog|open", true, false},
      {"plugin:clipboard-manager|write_text", true, false},
      {"plugin:opener|open_url", true, false},
      {"plugin:opener|open_path", true, false},
      {"plugin:opener|reveal_item_in_dir", true, false},
      {"plugin:os|locale", true, false},
      {"plugin:updater|check", true, false},
      {"plugin:updater|download_and_install", true, false},
      {"plugin:process|restart", true, false},
      {"plugin:window|close", true, false},
      {"plugin:window|minimize", true, false},
      {"plugin:window|toggle_maximize", true, false},
      {"plugin:window|maximize", true, false},
      {"plugin:window|is_maximized", true, true},
      {"plugin:window|is_fullscreen", true, true},
      {"plugin:window|set_fullscreen", true, false},
      {"plugin:window|start_dragging", true, false},
      {"plugin:window|unminimize", true, false},
      {"plugin:window|set_focus", true, true},
      {"plugin:window|unmaximize", false, false},
      {"plugin:window|hide", false, true},
      {"plugin:window|show", false, true},
      {"plugin:global-shortcut|register", false, false},
      {"plugin:nothing|at_all", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allowed(c.key, "main"), c.main) << c.key;
    EXPECT_EQ(allowed(c.key, "quick-pane"), c.quick_pane) << c.key;
    // A window with an unlisted label gets none of these commands, so grants are bound to labels
    // and not open to every window.
    EXPECT_FALSE(allowed(c.key, "some-other-window")) << c.key;
  }
  // The total catches grants that the table does not list. Adding or removing one means updating
  // this number as well.
  EXPECT_EQ(permissions().granted.size(), 151u);
  EXPECT_TRUE(permissions().denied.empty());
}

TEST(PermissionSet, RefusalNamesTheCommand) {
  auto refused = permissions().check("plugin:window|unmaximize", "main", "main", true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Command plugin:window|unmaximize not allowed by ACL");
}

TEST(PermissionSet, PagesFromOutsideTheApplicationGetNothing) {
  // Goes through each granted key instead of a sample, so a grant that also admits remote pages
  // fails here under its own name.
  for (const auto& [key, grants] : permissions().granted) {
    EXPECT_FALSE(permissions().check(key, "main", "main", /*local=*/false)) << key;
  }
}

// A successful check carries two kinds of scope: entries bound to the command and global ones. An
// empty scope is a valid result and does not mean refusal.
TEST(PermissionSet, OpenerCallsCarryTheirScopes) {
  auto open_path = permissions().check("plugin:opener|open_path", "main", "main", true);
  ASSERT_TRUE(open_path);
  ASSERT_EQ(open_path->command.size(), 1u);
  const std::vector<nlohmann::json> any_path{{{"path", "**"}}};
  EXPECT_EQ(open_path->command[0].allow, any_path);

  auto open_url = permissions().check("plugin:opener|open_url", "main", "main", true);
  ASSERT_TRUE(open_url);
  ASSERT_EQ(open_url->command.size(), 1u);
  // The command's own scope holds a single pattern, while the general web, mail and phone patterns
  // come from the global scope. The vectors are compared in order, so rearranging the
  // configuration also fails the test.
  const std::vector<nlohmann::json> notes{{{"url", "obsidian://*"}}};
  EXPECT_EQ(open_url->command[0].allow, notes);
  const std::vector<nlohmann::json> web{
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(open_url->global.allow, web);

  auto reveal = permissions().check("plugin:opener|reveal_item_in_dir", "main", "main", true);
  ASSERT_TRUE(reveal);
  EXPECT_TRUE(reveal->command.empty());
  auto version = permissions().check("plugin:app|version", "main", "main", true);
  ASSERT_TRUE(version);
  EXPECT_TRUE(version->global.allow.empty());
}

TEST(PermissionSet, DenialsWinOverGrants) {
  quorla::shell::PermissionSet set;
  // The grant's "*" covers every window label, and the denial covers labels starting with
  // "quick-". The same key therefore passes for main and fails for quick-pane, where both entries
  // match.
  set.granted["plugin:x|y"] = {{{"*"}, {}, std::nullopt, true}};
  set.denied["plugin:x|y"] = {{{"quick-*"}, {}, std::nullopt, true}};
  EXPECT_TRUE(set.check("plugin:x|y", "main", "main", true));
  EXPECT_FALSE(set.check("plugin:x|y", "quick-pane", "quick-pane", true));
}

TEST(Glob, MatchesWholeTexts) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  };
  // A pattern has to cover the whole text: "main" does not match "main2", and "a*b*c" fails on
  // "aXbY" because no final c follows. A star may stand for nothing, but literal characters must
  // be present, so "quick-*" rejects "quick" for its missing dash.
  const Case cases[] = {
      {"main", "main", true},          {"main", "main2", false},    {"*", "", true},
      {"quick-*", "quick-pane", true}, {"quick-*", "quick", false}, {"m?in", "main", true},
      {"*-pane", "quick-pane", true},  {"a*b*c", "aXbYc", true},    {"a*b*c", "aXbY", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorla::shell::glob_match(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  }
}

}  // namespace
