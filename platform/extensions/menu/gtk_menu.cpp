/*
 * Turns stored menu descriptions into trees of GTK widgets. Both builders make an empty shell and
 * hand it to fill, which asks shown_items what to display and widget_for to make each entry; a
 * submenu leads back into fill. An item that can be clicked carries a boxed copy of its click
 * data, which GTK frees together with the signal handler. The platform items act on the window and
 * web view of the MenuTarget, the page's own items through their click reporter.
 */
#include "platform/extensions/menu/gtk_menu.h"

#include <string>

#include "base/glib.h"
#include "platform/extensions/global_shortcut/accelerator.h"

namespace quorla::ext::menu {
namespace {

struct Click {
  std::string id;
  OnClick on_click;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* click = static_cast<Click*>(data);
  // An item made without a handler has an empty reporter, and calling that would throw.
  if (click->on_click) {
    click->on_click(click->id);
  }
}

struct PlatformAction {
  std::function<void()> run;
};

void on_platform_activate(GtkMenuItem*, gpointer data) {
  auto* action = static_cast<PlatformAction*>(data);
  if (action->run) {
    action->run();
  }
}

// Sets the text at the label's right side and nothing more: no accelerator group is involved, so
// the key press itself does not reach the item.
void show_accelerator(GtkWidget* item, guint key, GdkModifierType modifiers) {
  GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
  if (label != nullptr && GTK_IS_ACCEL_LABEL(label)) {
    gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, modifiers);
  }
}

void show_accelerator_text(GtkWidget* item, const std::string& text) {
  auto parsed = ext::global_shortcut::parse_accelerator(text);
  if (!parsed) {
    return;  // an accelerator this platform cannot show is left out of the label
  }
  // Collected as an int because combining GDK flags gives one in C++. Control and Shift together
  // make 4 | 1 = 5, which is cast back at the end.
  int modifiers = 0;
  if (parsed->modifiers & ext::global_shortcut::kControl) {
    modifiers |= GDK_CONTROL_MASK;
  }
  if (parsed->modifiers & ext::global_shortcut::kShift) {
    modifiers |= GDK_SHIFT_MASK;
  }
  if (parsed->modifiers & ext::global_shortcut::kAlt) {
    modifiers |= GDK_MOD1_MASK;
  }
  if (parsed->modifiers & ext::global_shortcut::kSuper) {
    modifiers |= GDK_SUPER_MASK;
  }
  show_accelerator(item, parsed->keysym, static_cast<GdkModifierType>(modifiers));
}

// Declared early because fill and widget_for call each other.
void fill(GtkMenuShell* shell, const MenuStore& store, const Node& menu, const MenuTarget& target);

// Application hiding belongs to macOS: with no dock, a hidden window could not come back.
bool shown_here(const Node& node) {
  if (node.kind != Kind::Predefined) {
    return true;
  }
  switch (node.predefined) {
    case PredefinedItem::Hide:
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
      return false;
    default:
      return true;
  }
}

// The switch picks a default text, an action and perhaps a key; the code after it builds the
// widget the same way for the kinds that get that far.
GtkWidget* platform_item(const Node& node, const MenuTarget& target) {
  struct Predefined {
    const char* text;
    std::function<void()> run;
    guint key = 0;
    int modifiers = 0;
  };
  WebKitWebView* view = target.web_view;
  // Captures the view and the command pointer by value, as `target` may be gone by the time of the
  // click. The command names are string literals, so keeping the pointer is enough.
  auto edit = [view](const char* command) {
    return [view, command] {
      if (view != nullptr) {
        webkit_web_view_execute_editing_command(view, command);
      }
    };
  };
  GtkWindow* window = target.window;
  Predefined predefined;
  switch (node.predefined) {
    case PredefinedItem::Separator:
      return gtk_separator_menu_item_new();
    case PredefinedItem::Hide:
    case PredefinedItem::HideOthers:
    case PredefinedItem::ShowAll:
      return nullptr;  // not shown here (shown_here)
    case PredefinedItem::Quit:
      // No key is given, so `key` stays 0 and the label shows no accelerator.
      predefined = {"Quit", target.quit};
      break;
    case PredefinedItem::CloseWindow:
      predefined = {"Close Window", [window] {
                      if (window != nullptr) {
                        // Asks the window to close as its close button would, so "delete-event"
                        // handlers still have their say.
                        gtk_window_close(window);
                      }
                    }};
      break;
    case PredefinedItem::Minimize:
      predefined = {"Minimize", [window] {
                      if (window != nullptr) {
                        gtk_window_iconify(window);
                      }
                    }};
      break;
    case PredefinedItem::Undo:
      predefined = {"Undo", edit(WEBKIT_EDITING_COMMAND_UNDO), GDK_KEY_z, GDK_CONTROL_MASK};
      break;
    case PredefinedItem::Redo:
      predefined = {"Redo", edit(WEBKIT_EDITING_COMMAND_REDO), GDK_KEY_z,
                    GDK_CONTROL_MASK | GDK_SHIFT_MASK};
      break;
    case PredefinedItem::Cut:
      predefined = {"Cut", edit(WEBKIT_EDITING_COMMAND_CUT), GDK_KEY_x, GDK_CONTROL_MASK};
      break;
    case PredefinedItem::Copy:
      predefined = {"Copy", edit(WEBKIT_EDITING_COMMAND_COPY), GDK_KEY_c, GDK_CONTROL_MASK};
      break;
    case PredefinedItem::Paste:
      predefined = {"Paste", edit(WEBKIT_EDITING_COMMAND_PASTE), GDK_KEY_v, GDK_CONTROL_MASK};
      break;
    case PredefinedItem::SelectAll:
      predefined = {"Select All", edit(WEBKIT_EDITING_COMMAND_SELECT_ALL), GDK_KEY_a,
                    GDK_CONTROL_MASK};
      break;
  }
  GtkWidget* item =
      gtk_menu_item_new_with_label(node.text.empty() ? predefined.text : node.text.c_str());
  if (predefined.key != 0) {
    show_accelerator(item, predefined.key, static_cast<GdkModifierType>(predefined.modifiers));
  }
  // The action moves into a box that belongs to the handler and is freed when the item is
  // destroyed.
  g_signal_connect_data(item, "activate", G_CALLBACK(on_platform_activate),
                        base::box(PlatformAction{std::move(predefined.run)}),
                        &base::free_boxed_closure<PlatformAction>, GConnectFlags(0));
  return item;
}

GtkWidget* widget_for(const MenuStore& store, const Node& node, const MenuTarget& target) {
  switch (node.kind) {
    case Kind::Predefined:
      return platform_item(node, target);
    case Kind::MenuItem: {
      GtkWidget* item = gtk_menu_item_new_with_label(node.text.c_str());
      if (node.accelerator) {
        show_accelerator_text(item, *node.accelerator);
      }
      // GTK does not activate an insensitive item, so on_activate needs no check of its own.
      gtk_widget_set_sensitive(item, node.enabled);
      // The id and reporter are copied out of the node, which may be released while the item is on
      // screen.
      g_signal_connect_data(item, "activate", G_CALLBACK(on_activate),
                            base::box(Click{node.id, node.on_click}),
                            &base::free_boxed_closure<Click>, GConnectFlags(0));
      return item;
    }
    case Kind::Submenu: {
      GtkWidget* item = gtk_menu_item_new_with_label(node.text.c_str());
      GtkWidget* submenu = gtk_menu_new();
      // The recursion ends because a submenu can name only resources made before it, and the store
      // limits the nesting.
      fill(GTK_MENU_SHELL(submenu), store, node, target);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
      gtk_widget_set_sensitive(item, node.enabled);
      return item;
    }
    case Kind::Menu:
      return nullptr;  // refused when the menu was made
  }
  return nullptr;
}

void fill(GtkMenuShell* shell, const MenuStore& store, const Node& menu, const MenuTarget& target) {
  // The pointers lead into the store, which must not change until the loop is done. Filtering
  // happens before widgets are made, so a left-out Hide item leaves no stray separator.
  for (const Node* child : shown_items(store, menu, shown_here)) {
    if (GtkWidget* widget = widget_for(store, *child, target)) {
      gtk_menu_shell_append(shell, widget);
    }
  }
}

}  // namespace

GtkWidget* build_menu_bar(const MenuStore& store, const Node& menu, const MenuTarget& target) {
  GtkWidget* bar = gtk_menu_bar_new();
  fill(GTK_MENU_SHELL(bar), store, menu, target);
  // GTK 3 widgets start hidden, and install_bar shows the box it makes but not the bar.
  gtk_widget_show_all(bar);
  return bar;
}

GtkWidget* build_popup_menu(const MenuStore& store, const Node& menu, const MenuTarget& target) {
  GtkWidget* popup = gtk_menu_new();
  fill(GTK_MENU_SHELL(popup), store, menu, target);
  // For a GtkMenu this shows the items but not the menu itself, which stays invisible until it
  // pops up; the visibility test in popup() depends on that.
  gtk_widget_show_all(popup);
  return popup;
}

}  // namespace quorla::ext::menu
