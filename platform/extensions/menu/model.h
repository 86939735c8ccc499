// The menu resources a page creates one by one with plugin:menu|new: items, predefined
// platform items, submenus and menus, held by resource id. A submenu or menu names items that
// already exist, so a description can never hold a cycle. Releasing a menu frees what it
// holds, so that replaced and closed menus do not pile up while the page lives.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::ext::menu {

using Rid = std::uint32_t;

enum class Kind { MenuItem, Predefined, Submenu, Menu };

enum class PredefinedItem {
  Separator,
  Hide,
  HideOthers,
  ShowAll,
  Quit,
  CloseWindow,
  Undo,
  Redo,
  Cut,
  Copy,
  Paste,
  SelectAll,
  Minimize,
};

// Reports a click on an item with the item's id.
using OnClick = std::function<void(const std::string& id)>;

struct Node {
  Rid rid = 0;
  Kind kind = Kind::MenuItem;
  std::string id;
  std::string text;
  std::optional<std::string> accelerator;  // shown only: the page handles its own keys
  bool enabled = true;
  PredefinedItem predefined = PredefinedItem::Separator;
  std::vector<Rid> items;  // of a submenu or menu, in order
  int depth = 0;           // levels of submenus below this one
  OnClick on_click;
};

std::string_view kind_name(Kind kind);

// Resources never released stop a page at this many.
inline constexpr std::size_t kMaxResources = 100000;
// Submenus nest at most this deep.
inline constexpr int kMaxDepth = 16;

class MenuStore {
 public:
  // `args` as the page sends them: {"kind", "options"}. Answers the new resource id and the
  // item's id (the page's, or one made up).
  std::expected<std::pair<Rid, std::string>, std::string> create(const nlohmann::json& args,
                                                                 OnClick on_click);

  const Node* find(Rid rid) const;
  // A menu or submenu by id, for commands that name one.
  std::expected<const Node*, std::string> find_menu(Rid rid) const;

  // Frees `rid` and every item under it.
  void release(Rid rid);
  std::size_t size() const { return nodes_.size(); }

 private:
  std::map<Rid, Node> nodes_;
  Rid next_ = 1;
};

// The items of `menu` (a Menu or Submenu) to show, in order: those still held that `shown`
// admits, with each separator kept only between two such items, so that no separator stands at
// an end or beside another where the platform leaves items out.
std::vector<const Node*> shown_items(const MenuStore& store, const Node& menu,
                                     const std::function<bool(const Node&)>& shown);

}  // namespace quorla::ext::menu
