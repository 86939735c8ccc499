/*
 * Checks and holds the menu resources of a page, and works out which of their items to display.
 * Menus are built from the bottom up: create accepts a submenu or menu only if the items it names
 * are already stored, and links them by resource id. A description is checked in full before it
 * enters the map, so a refused one changes nothing. find and find_menu lend out pointers into the
 * map, and release removes a resource with what hangs below it.
 */
#include "platform/extensions/menu/model.h"

#include <algorithm>
#include <array>
#include <utility>

namespace quorla::ext::menu {
namespace {

using nlohmann::json;

// Names must match exactly, including case. The count must equal the number of entries: a larger
// one would add empty names that stand for Separator.
constexpr std::array<std::pair<std::string_view, PredefinedItem>, 13> kPredefinedNames = {{
    {"Separator", PredefinedItem::Separator},
    {"Hide", PredefinedItem::Hide},
    {"HideOthers", PredefinedItem::HideOthers},
    {"ShowAll", PredefinedItem::ShowAll},
    {"Quit", PredefinedItem::Quit},
    {"CloseWindow", PredefinedItem::CloseWindow},
    {"Undo", PredefinedItem::Undo},
    {"Redo", PredefinedItem::Redo},
    {"Cut", PredefinedItem::Cut},
    {"Copy", PredefinedItem::Copy},
    {"Paste", PredefinedItem::Paste},
    {"SelectAll", PredefinedItem::SelectAll},
    {"Minimize", PredefinedItem::Minimize},
}};

// Tells three cases apart: a missing or null option gives nullopt, a value that is not a string
// gives an error, and a string, even an empty one, is returned.
std::expected<std::optional<std::string>, std::string> optional_text(const json& options,
                                                                     const char* key) {
  auto it = options.find(key);
  if (it == options.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!it->is_string()) {
    return std::unexpected("Menu option \"" + std::string(key) + "\" must be a text");
  }
  return it->get<std::string>();
}

}  // namespace

std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::MenuItem:
      return "MenuItem";
    case Kind::Predefined:
      return "Predefined";
    case Kind::Submenu:
      return "Submenu";
    case Kind::Menu:
      return "Menu";
  }
  return "";
}

std::expected<std::pair<Rid, std::string>, std::string> MenuStore::create(const json& args,
                                                                          OnClick on_click) {
  // Counts the resources held now, so releasing some makes room again.
  if (nodes_.size() >= kMaxResources) {
    return std::unexpected(std::string("Too many menu resources"));
  }
  auto kind_it = args.find("kind");
  if (kind_it == args.end() || !kind_it->is_string()) {
    return std::unexpected(std::string("A menu item needs a kind"));
  }
  const std::string kind_text = kind_it->get<std::string>();
  Node node;
  if (kind_text == "MenuItem") {
    node.kind = Kind::MenuItem;
  } else if (kind_text == "Predefined") {
    node.kind = Kind::Predefined;
  } else if (kind_text == "Submenu") {
    node.kind = Kind::Submenu;
  } else if (kind_text == "Menu") {
    node.kind = Kind::Menu;
  } else {
    return std::unexpected("Unknown menu item kind \"" + kind_text + "\"");
  }

  // Must outlive `options`, which refers to it when the page sends no options.
  const json empty = json::object();
  auto options_it = args.find("options");
  const json& options = options_it == args.end() || options_it->is_null() ? empty : *options_it;
  if (!options.is_object()) {
    return std::unexpected(std::string("Menu options must be an object"));
  }

  auto id = optional_text(options, "id");
  auto text = optional_text(options, "text");
  auto accelerator = optional_text(options, "accelerator");
  // The first bad field in this order decides the error the page sees.
  for (const auto* field : {&id, &text, &accelerator}) {
    if (!*field) {
      return std::unexpected(field->error());
    }
  }
  node.accelerator = *accelerator;
  if (auto enabled = options.find("enabled"); enabled != options.end() && !enabled->is_null()) {
    if (!enabled->is_boolean()) {
      return std::unexpected(std::string("Menu option \"enabled\" must be true or false"));
    }
    node.enabled = enabled->get<bool>();
  }

  if (node.kind == Kind::MenuItem || node.kind == Kind::Submenu) {
    // Tests for a missing text; an empty string passes.
    if (!*text) {
      return std::unexpected(std::string(kind_name(node.kind)) + " needs a text");
    }
  }
  // A predefined item without a text keeps an empty one here, which makes platform_item use its
  // built-in label.
  node.text = text->value_or("");

  if (node.kind == Kind::Predefined) {
    auto item = options.find("item");
    if (item == options.end() || !item->is_string()) {
      return std::unexpected(std::string("A predefined menu item needs an item name"));
    }
    bool known = false;
    for (const auto& [name, value] : kPredefinedNames) {
      if (name == item->get<std::string>()) {
        node.predefined = value;
        known = true;
      }
    }
    if (!known) {
      return std::unexpected("Unknown predefined menu item \"" + item->get<std::string>() + "\"");
    }
  }

  if (node.kind == Kind::Submenu || node.kind == Kind::Menu) {
    auto items = options.find("items");
    if (items != options.end() && !items->is_null()) {
      if (!items->is_array()) {
        return std::unexpected(std::string("Menu option \"items\" must be a list"));
      }
      for (const json& entry : *items) {
        // An item is its resource id, or the pair [resource id, kind] the page's wrapper sends.
        const json& rid_value = entry.is_array() && !entry.empty() ? entry[0] : entry;
        // An empty list arrives here unchanged and is refused because it is not an integer.
        if (!rid_value.is_number_integer() || rid_value.get<std::int64_t>() < 0) {
          return std::unexpected(std::string("A menu's items must be menu resource ids"));
        }
        auto rid = rid_value.get<std::uint64_t>();
        auto child = nodes_.find(static_cast<Rid>(rid));
        // The id is held in 64 bits so that this test can see an overflow: 4294967297 is cut to 1
        // by the cast and might find item 1, but is refused for its size.
        if (rid > UINT32_MAX || child == nodes_.end()) {
          return std::unexpected("No menu item with resource id " + std::to_string(rid));
        }
        // widget_for has no widget for a nested Menu and relies on this refusal.
        if (child->second.kind == Kind::Menu) {
          return std::unexpected(std::string("A menu cannot be an item of another menu"));
        }
        // Children are stored already, so their depth is final. A plain item has 0, a submenu of
        // plain items 1, and a menu holding that submenu 2.
        node.depth = std::max(node.depth, child->second.depth + 1);
        node.items.push_back(static_cast<Rid>(rid));
      }
    }
  }

  // A depth of 16 still passes; 17 is refused.
  if (node.depth > kMaxDepth) {
    return std::unexpected(std::string("Menus nest too deep"));
  }
  // The number is taken only after the last check, so a refused description uses none up. The
  // first resource gets 1 and, if the page gave no id, the id "quorla-menu-1".
  node.rid = next_++;
  node.id = id->value_or("quorla-menu-" + std::to_string(node.rid));
  node.on_click = std::move(on_click);
  // Copied out first, since the move below may leave the node's id empty.
  std::pair<Rid, std::string> answer{node.rid, node.id};
  nodes_.emplace(node.rid, std::move(node));
  return answer;
}

// The pointer stays valid while other resources come and go, because std::map does not move its
// nodes; releasing this one ends it.
const Node* MenuStore::find(Rid rid) const {
  auto it = nodes_.find(rid);
  return it == nodes_.end() ? nullptr : &it->second;
}

std::expected<const Node*, std::string> MenuStore::find_menu(Rid rid) const {
  const Node* node = find(rid);
  if (node == nullptr) {
    return std::unexpected("No menu with resource id " + std::to_string(rid));
  }
  if (node->kind != Kind::Menu && node->kind != Kind::Submenu) {
    return std::unexpected("Resource " + std::to_string(rid) + " is not a menu");
  }
  return node;
}

// Walks the tree with a list of its own instead of recursion. If menu 3 holds 1 and 2, the list
// goes from {3} to {1, 2}, then 2 and 1 are freed. An unknown id changes nothing.
void MenuStore::release(Rid rid) {
  std::vector<Rid> pending{rid};
  while (!pending.empty()) {
    Rid next = pending.back();
    pending.pop_back();
    auto it = nodes_.find(next);
    // Reached when an item was listed twice or was freed earlier with another menu.
    if (it == nodes_.end()) {
      continue;
    }
    // The children must be copied before the erase, which destroys the list that names them.
    pending.insert(pending.end(), it->second.items.begin(), it->second.items.end());
    nodes_.erase(it);
  }
}

std::vector<const Node*> shown_items(const MenuStore& store, const Node& menu,
                                     const std::function<bool(const Node&)>& shown) {
  // For separator, A, separator, Hide, separator, B, separator, with Hide not shown, the result is
  // A, separator, B.
  std::vector<const Node*> items;
  const Node* separator = nullptr;  // waits for an item after it
  for (Rid rid : menu.items) {
    const Node* child = store.find(rid);
    if (child == nullptr || !shown(*child)) {
      continue;  // released with another menu that held it too, or not on this platform
    }
    if (child->kind == Kind::Predefined && child->predefined == PredefinedItem::Separator) {
      // A separator before the first item is dropped; a later one replaces the one already
      // waiting, so a run of them shrinks to one.
      if (!items.empty()) {
        separator = child;
      }
      continue;
    }
    if (separator != nullptr) {
      items.push_back(separator);
      separator = nullptr;
    }
    items.push_back(child);
  }
  // A separator still waiting here had no item after it and is left out.
  return items;
}

}  // namespace quorla::ext::menu
