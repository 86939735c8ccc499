/*
 * Builds menu trees in a MenuStore from the JSON that pages send, and checks the nodes, the error
 * texts and the list of items to draw. Items are created first and give back a resource id; a
 * submenu or menu then names its children by those ids, so a tree is always built from the leaves
 * up. Releasing the top node releases what hangs below it, which the tests confirm by the store's
 * size falling to zero. shown_items then takes a finished menu and a filter, and decides which
 * children and separators remain.
 */
#include <gtest/gtest.h>

#include "platform/extensions/menu/model.h"

namespace quorla::ext::menu {
namespace {

using nlohmann::json;

// Creates a node that has no click handler and returns its resource id. A refusal is recorded as a
// test failure and gives 0, so the calling test carries on. The error is read only when the check
// fails, since gtest evaluates the streamed message only then.
Rid make(MenuStore& store, const json& args) {
  auto made = store.create(args, {});
  EXPECT_TRUE(made) << args.dump() << ": " << made.error();
  return made ? made->first : 0;
}

TEST(MenuStore, BuildsTheTreeThePagesDescribe) {
  MenuStore store;
  std::vector<std::string> clicks;
  // The result pairs the resource id, which parents use to name the item, with the item's text id,
  // which its click handler receives.
  auto about =
      store.create({{"kind", "MenuItem"},
                    {"options", {{"id", "about"}, {"text", "About Quorla"}, {"enabled", true}}}},
                   [&](const std::string& id) { clicks.push_back(id); });
  ASSERT_TRUE(about);
  EXPECT_EQ(about->second, "about");
  Rid sep = make(store, {{"kind", "Predefined"}, {"options", {{"item", "Separator"}}}});
  Rid quit = make(
      store, {{"kind", "Predefined"}, {"options", {{"item", "Quit"}, {"text", "Quit Quorla"}}}});
  Rid create = make(store, {{"kind", "MenuItem"},
                            {"options",
                             {{"id", "create-task"},
                              {"text", "Create Task"},
                              {"accelerator", "CmdOrCtrl+N"},
                              {"enabled", false}}}});
  Rid app = make(store, {{"kind", "Submenu"},
                         {"options", {{"text", "Quorla"}, {"items", {about->first, sep, quit}}}}});
  // This child is given as an [id, kind] pair, while the submenu above lists bare ids: the store
  // takes both forms.
  Rid file = make(
      store, {{"kind", "Submenu"},
              {"options", {{"text", "File"}, {"items", {json::array({create, "MenuItem"})}}}}});
  auto menu = store.create({{"kind", "Menu"}, {"options", {{"items", {app, file}}}}}, {});
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->second.starts_with("quorla-menu-"));  // no id given: one is made up

  // find_menu can fail, unlike a plain lookup in its result type, so the node pointer is unwrapped
  // first.
  const Node* root = *store.find_menu(menu->first);
  EXPECT_EQ(root->items, (std::vector<Rid>{app, file}));
  // Depth counts the levels below a node: the menu holds submenus, and these hold items, which
  // makes 2.
  EXPECT_EQ(root->depth, 2);
  const Node* create_node = store.find(create);
  EXPECT_EQ(create_node->accelerator, "CmdOrCtrl+N");
  EXPECT_FALSE(create_node->enabled);
  EXPECT_EQ(store.find(quit)->predefined, PredefinedItem::Quit);
  EXPECT_EQ(store.find(quit)->text, "Quit Quorla");
  store.find(about->first)->on_click("about");
  EXPECT_EQ(clicks, std::vector<std::string>{"about"});

  EXPECT_FALSE(store.find_menu(create));  // an item is not a menu
  // Only the top menu is released, yet all seven nodes go: two submenus and four items are taken
  // along with it.
  store.release(menu->first);
  EXPECT_EQ(store.size(), 0u);
}

TEST(MenuStore, RefusesBadDescriptions) {
  MenuStore store;
  // These two valid nodes are what the store must still hold after all the refusals; the menu also
  // serves as the forbidden child in the last case.
  Rid item = make(store, {{"kind", "MenuItem"}, {"options", {{"text", "x"}}}});
  Rid menu = make(store, {{"kind", "Menu"}, {"options", {{"items", {item}}}}});
  struct Case {
    json args;
    std::string error;
  };
  // Each row pairs a description with the exact error it must give. Kind names are matched with
  // their case, so "menuitem" is unknown. The id 4294967297 is 2^32 + 1: cut to 32 bits it would
  // become 1 and could name a real item, so the error has to quote the full number.
  const Case cases[] = {
      {json::object(), "A menu item needs a kind"},
      {{{"kind", 3}}, "A menu item needs a kind"},
      {{{"kind", "Check"}, {"options", {{"text", "x"}}}}, "Unknown menu item kind \"Check\""},
      {{{"kind", "menuitem"}, {"options", {{"text", "x"}}}}, "Unknown menu item kind \"menuitem\""},
      {{{"kind", "MenuItem"}}, "MenuItem needs a text"},
      {{{"kind", "MenuItem"}, {"options", {{"id", "x"}}}}, "MenuItem needs a text"},
      {{{"kind", "MenuItem"}, {"options", "x"}}, "Menu options must be an object"},
      {{{"kind", "MenuItem"}, {"options", {{"text", 5}}}}, "Menu option \"text\" must be a text"},
      {{{"kind", "MenuItem"}, {"options", {{"text", "x"}, {"enabled", "yes"}}}},
       "Menu option \"enabled\" must be true or false"},
      {{{"kind", "MenuItem"}, {"options", {{"text", "x"}, {"accelerator", 1}}}},
       "Menu option \"accelerator\" must be a text"},
      {{{"kind", "Predefined"}, {"options", json::object()}},
       "A predefined menu item needs an item name"},
      {{{"kind", "Predefined"}, {"options", {{"item", "Services"}}}},
       "Unknown predefined menu item \"Services\""},
      {{{"kind", "Predefined"}, {"options", {{"item", {{"About", nullptr}}}}}},
       "A predefined menu item needs an item name"},
      {{{"kind", "Submenu"}, {"options", {{"items", json::array()}}}}, "Submenu needs a text"},
      {{{"kind", "Submenu"}, {"options", {{"text", "x"}, {"items", 5}}}},
       "Menu option \"items\" must be a list"},
      {{{"kind", "Menu"}, {"options", {{"items", {999}}}}}, "No menu item with resource id 999"},
      {{{"kind", "Menu"}, {"options", {{"items", {-1}}}}},
       "A menu's items must be menu resource ids"},
      {{{"kind", "Menu"}, {"options", {{"items", {"1"}}}}},
       "A menu's items must be menu resource ids"},
      {{{"kind", "Menu"}, {"options", {{"items", {json::object()}}}}},
       "A menu's items must be menu resource ids"},
      {{{"kind", "Menu"}, {"options", {{"items", {4294967297ull}}}}},
       "No menu item with resource id 4294967297"},
      {{{"kind", "Menu"}, {"options", {{"items", {menu}}}}},
       "A menu cannot be an item of another menu"},
  };
  for (const Case& c : cases) {
    auto made = store.create(c.args, {});
    // A fatal check, because error() may not be read from a result that holds a value.
    ASSERT_FALSE(made) << c.args.dump();
    EXPECT_EQ(made.error(), c.error) << c.args.dump();
  }
  EXPECT_EQ(store.size(), 2u);  // nothing half-made stays behind
}

TEST(MenuStore, NestingIsLimited) {
  MenuStore store;
  Rid inner = make(store, {{"kind", "MenuItem"}, {"options", {{"text", "leaf"}}}});
  // Wraps the leaf in kMaxDepth submenus, all of which must be accepted; the one after the loop is
  // the first too many.
  for (int level = 1; level <= kMaxDepth; ++level) {
    inner = make(store, {{"kind", "Submenu"}, {"options", {{"text", "s"}, {"items", {inner}}}}});
  }
  auto too_deep =
      store.create({{"kind", "Submenu"}, {"options", {{"text", "s"}, {"items", {inner}}}}}, {});
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "Menus nest too deep");
  // The refused submenu has not taken over its child: inner is still there to release, and
  // releasing it empties the store.
  store.release(inner);
  EXPECT_EQ(store.size(), 0u);
}

// Items are written as letters: "-" a separator, "h" an item the platform leaves out, any other
// letter an item shown.
TEST(ShownItems, SeparatorsStandOnlyBetweenShownItems) {
  struct Case {
    std::string items;
    std::string shown;
  };
  // In "a-h-b" the h is dropped first, which leaves "a--b", and the two separators that now meet
  // become one: "a-b". Judging separators before the filter would leave both standing.
  const std::vector<Case> cases = {
      {"a-h-b", "a-b"},    // the application menu's Hide, Hide Others, Show All left out
      {"a-hhh-b", "a-b"},  //
      {"-a-b-", "a-b"},    // none at either end
      {"a--b", "a-b"},     // none twice in a row
      {"hh-a", "a"},       // nothing shown before it
      {"a-hh", "a"},       // nothing shown after it
      {"--", ""},          //
      {"a-b-c", "a-b-c"},  // as the page gave them
      {"ab", "ab"},
  };
  for (const Case& c : cases) {
    MenuStore store;
    json items = json::array();
    for (char letter : c.items) {
      // A letter becomes the text of an ordinary item, so that the result can be spelled out again
      // below.
      json args = letter == '-' ? json{{"kind", "Predefined"}, {"options", {{"item", "Separator"}}}}
                  : letter == 'h'
                      ? json{{"kind", "Predefined"}, {"options", {{"item", "Hide"}}}}
                      : json{{"kind", "MenuItem"}, {"options", {{"text", std::string(1, letter)}}}};
      items.push_back(make(store, args));
    }
    Rid menu = make(store, {{"kind", "Submenu"}, {"options", {{"text", "m"}, {"items", items}}}});
    // The filter stands in for a platform without Hide, so the cases give the same result wherever
    // the test runs.
    auto shown = shown_items(store, *store.find(menu), [](const Node& node) {
      return node.kind != Kind::Predefined || node.predefined != PredefinedItem::Hide;
    });
    std::string letters;
    for (const Node* node : shown) {
      // With Hide filtered out, a predefined node in the result can only be a separator.
      letters += node->kind == Kind::Predefined ? "-" : node->text;
    }
    EXPECT_EQ(letters, c.shown) << c.items;
  }
}

}  // namespace
}  // namespace quorla::ext::menu
