// The menu extension: plugin:menu|new creates one resource ({kind, options, handler}; clicks
// go to the item's handler channel as its id), set_as_app_menu {rid} shows a menu as the menu
// bar of the calling window, popup {rid} shows it at the pointer and answers once it has
// closed. Menus that are replaced or closed are freed; a reloaded page starts afresh.
// Accelerators are shown, not bound: the page handles its own keys.
#pragma once

#include "platform/shell/app.h"

namespace quorla::ext::menu {

shell::Extension menu_extension();

}  // namespace quorla::ext::menu
