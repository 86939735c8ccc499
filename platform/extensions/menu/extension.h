// The menu extension: plugin:menu|new creates one resource ({kind, options, handler}; answers
// [rid, id]; clicks go to the item's handler channel as its id; a submenu's or menu's
// options.items are rids or [rid, kind] pairs), set_as_app_menu {rid} shows a menu as the menu
// bar of the calling window, popup {rid} shows it at the pointer and answers null once it has
// closed. Menus that are replaced or closed are freed; a reloaded page starts afresh.
// Accelerators are shown, not bound: the page handles its own keys.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::menu {

shell::Extension menu_extension();

}  // namespace quorla::ext::menu
