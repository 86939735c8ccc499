// GTK widgets for the menu resources: a menu bar for a window or a pop-up menu. The widgets
// keep copies of what they need (texts, ids, click reporters), so the resources may be released
// while they are shown. Main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "platform/extensions/menu/model.h"

namespace quorla::ext::menu {

// Where the platform items act: the window the menu belongs to and its web view.
struct MenuTarget {
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  std::function<void()> quit;
};

// A GtkMenuBar of the items of `menu` (a Menu or Submenu resource). Floating reference.
GtkWidget* build_menu_bar(const MenuStore& store, const Node& menu, const MenuTarget& target);

// A GtkMenu of the items of `menu`. Floating reference.
GtkWidget* build_popup_menu(const MenuStore& store, const Node& menu, const MenuTarget& target);

}  // namespace quorla::ext::menu
