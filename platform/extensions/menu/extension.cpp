/*
 * Answers a page's menu commands by keeping its menu resources in a store and turning chosen ones
 * into GTK widgets. The extension's handlers share one State, which maps a window label to the
 * menus of the page now in that window. A page first creates its items, then the menus that name
 * them, and passes a menu's resource id to set_as_app_menu or popup. Both build widgets from the
 * resources and release those later: a bar's when another menu takes its place, a pop-up's once it
 * has closed.
 */
#include "platform/extensions/menu/extension.h"

#include <map>
#include <memory>

#include "base/glib.h"
#include "base/log.h"
#include "platform/extensions/menu/gtk_menu.h"
#include "platform/extensions/menu/model.h"

namespace quorla::ext::menu {
namespace {

using nlohmann::json;

constexpr const char* kBoxKey = "quorla-menu-box";

// The menus of one page of one window.
struct PageMenus {
  std::string page;
  MenuStore store;
  GtkWidget* bar = nullptr;  // owned by the window once packed
  std::optional<Rid> app_menu;

  PageMenus() = default;
  // Copying is ruled out because GTK holds the address of `bar` as a weak pointer.
  PageMenus(const PageMenus&) = delete;
  PageMenus& operator=(const PageMenus&) = delete;
  // A bar that outlives this object would otherwise make GTK write null into freed memory when it
  // is destroyed.
  ~PageMenus() {
    if (bar != nullptr) {
      g_object_remove_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&bar));
    }
  }
};

struct State {
  std::map<std::string, std::shared_ptr<PageMenus>> windows;  // by window label

  // The caller's page's menus; a new page of the window drops those of the old one.
  std::shared_ptr<PageMenus> for_caller(const shell::Caller& caller) {
    // The first call from a window makes an empty slot here, which the test below then fills.
    auto& slot = windows[caller.window];
    if (!slot || slot->page != caller.page) {
      if (slot && slot->bar != nullptr) {
        // Destroying the bar also sets slot->bar to null through its weak pointer.
        gtk_widget_destroy(slot->bar);
      }
      // A pop-up of the old page that is still open holds a weak_ptr, so it finds nothing left to
      // release.
      slot = std::make_shared<PageMenus>();
      slot->page = caller.page;
    }
    return slot;
  }
};

// A missing, non-integer, negative or too large rid gives nullopt. Without the upper bound,
// 4294967296 would be cut to 0 by the cast.
std::optional<Rid> rid_arg(const json& args) {
  auto it = args.find("rid");
  if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0 ||
      it->get<std::int64_t>() > UINT32_MAX) {
    return std::nullopt;
  }
  return static_cast<Rid>(it->get<std::int64_t>());
}

// The closure holds its own copy of `app`, since a click comes after the command has returned, and
// it looks up the main window at that moment.
MenuTarget target_of(shell::App& app, const shell::Window& window) {
  return {window.gtk_window(), window.web_view(), [app] {
            // Quitting closes the main window, which ends the application after its clean-up.
            if (auto main = app.window("main")) {
              main->close();
            } else {
              app.exit(0);
            }
          }};
}

// Puts `bar` above the window's web view, replacing an earlier bar.
void install_bar(GtkWindow* window, GtkWidget* bar) {
  // The first bar finds the web view as the window's direct child and wraps it in a marked box;
  // later bars find that box and go into it. The caller must already have destroyed the earlier
  // bar, as nothing here removes it.
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  GtkWidget* box =
      child != nullptr && g_object_get_data(G_OBJECT(child), kBoxKey) != nullptr ? child : nullptr;
  if (box == nullptr) {
    box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_set_data(G_OBJECT(box), kBoxKey, GINT_TO_POINTER(1));
    if (child != nullptr) {
      // Held across the move: removing it from the window would drop its last reference.
      base::GObjectPtr<GtkWidget> held(GTK_WIDGET(g_object_ref(child)));
      gtk_container_remove(GTK_CONTAINER(window), child);
      // The view expands into the height left over, while the bar, packed without expanding, keeps
      // its natural height.
      gtk_box_pack_end(GTK_BOX(box), child, TRUE, TRUE, 0);
    }
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show(box);
  }
  gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
}

void create(State& state, shell::App& app, const shell::PluginCall& call, shell::Reply reply) {
  auto menus = state.for_caller(call.caller);
  OnClick on_click;
  // A missing or null handler leaves on_click empty, and clicks on the item then report nothing.
  if (auto handler = call.args.find("handler"); handler != call.args.end() && !handler->is_null()) {
    auto channel = app.channel(call.caller, *handler);
    if (!channel) {
      return reply.reject_text(channel.error());
    }
    on_click = [channel = *channel](const std::string& id) { channel.send(json(id)); };
  }
  auto made = menus->store.create(call.args, std::move(on_click));
  if (!made) {
    return reply.reject_text(made.error());
  }
  reply.resolve(json::array({made->first, made->second}));
}

void set_as_app_menu(State& state, shell::App& app, const shell::PluginCall& call,
                     shell::Reply reply) {
  auto rid = rid_arg(call.args);
  if (!rid) {
    return reply.reject_text("invalid args `rid` for command `set_as_app_menu`");
  }
  auto window = app.window(call.caller.window);
  if (!window || window->gtk_window() == nullptr) {
    return reply.reject_text("The window is gone");
  }
  auto menus = state.for_caller(call.caller);
  auto menu = menus->store.find_menu(*rid);
  if (!menu) {
    return reply.reject_text(menu.error());
  }
  // The checks that can refuse the command are done by now, so a refusal leaves the earlier bar in
  // place.
  GtkWidget* bar = build_menu_bar(menus->store, **menu, target_of(app, *window));
  if (menus->bar != nullptr) {
    gtk_widget_destroy(menus->bar);
  }
  install_bar(window->gtk_window(), bar);
  menus->bar = bar;
  // Sets menus->bar to null when the bar goes away with its window, so that a later call does not
  // destroy it again.
  g_object_add_weak_pointer(G_OBJECT(bar), reinterpret_cast<gpointer*>(&menus->bar));
  std::optional<Rid> previous = menus->app_menu;
  menus->app_menu = *rid;
  // Setting the same menu again must not free it: with 7 shown, naming 7 keeps its resources,
  // while naming 9 releases 7 and what it holds.
  if (previous && *previous != *rid) {
    menus->store.release(*previous);
  }
  reply.resolve(json(nullptr));
}

// Lives on the heap from popup() until finish_popup takes it over and frees it.
struct Popup {
  std::weak_ptr<PageMenus> menus;
  Rid rid;
  shell::Reply reply;
  GtkWidget* widget;
  // Keeps a second "deactivate" from queueing finish_popup again, which would free this object
  // twice.
  bool closing = false;
};

gboolean finish_popup(gpointer data) {
  std::unique_ptr<Popup> popup(static_cast<Popup*>(data));
  popup->reply.resolve(json(nullptr));
  // Disconnected first, so that no signal from the dying widget arrives with a pointer to this
  // object.
  g_signal_handlers_disconnect_by_data(popup->widget, popup.get());
  gtk_widget_destroy(popup->widget);
  if (auto menus = popup->menus.lock()) {
    menus->store.release(popup->rid);
  }
  return G_SOURCE_REMOVE;
}

// After "deactivate" GTK still delivers the chosen item's "activate": finish once idle.
void on_deactivate(GtkMenuShell*, gpointer data) {
  auto* popup = static_cast<Popup*>(data);
  if (!popup->closing) {
    popup->closing = true;
    g_idle_add(&finish_popup, popup);
  }
}

void popup(State& state, shell::App& app, const shell::PluginCall& call, shell::Reply reply) {
  auto rid = rid_arg(call.args);
  if (!rid) {
    return reply.reject_text("invalid args `rid` for command `popup`");
  }
  auto window = app.window(call.caller.window);
  if (!window || window->web_view() == nullptr) {
    return reply.reject_text("The window is gone");
  }
  auto menus = state.for_caller(call.caller);
  auto menu = menus->store.find_menu(*rid);
  if (!menu) {
    return reply.reject_text(menu.error());
  }
  GtkWidget* widget = build_popup_menu(menus->store, **menu, target_of(app, *window));
  GtkWidget* view = GTK_WIDGET(window->web_view());
  gtk_menu_attach_to_widget(GTK_MENU(widget), view, nullptr);
  // Keeps a copy of the reply, which stays unanswered until finish_popup.
  auto* shown = static_cast<Popup*>(base::box(Popup{menus, *rid, reply, widget}));
  g_signal_connect(widget, "deactivate", G_CALLBACK(on_deactivate), shown);

  GdkWindow* surface = gtk_widget_get_window(view);
  // Stays at the surface's top left corner if there is no seat to ask for the pointer.
  GdkRectangle at{0, 0, 1, 1};
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(view));
  if (surface != nullptr && seat != nullptr) {
    gdk_window_get_device_position(surface, gdk_seat_get_pointer(seat), &at.x, &at.y, nullptr);
  }
  // The request came from the page, not from an input event: stand one in for the grab.
  GdkEvent* trigger = gdk_event_new(GDK_BUTTON_PRESS);
  if (surface != nullptr && seat != nullptr) {
    // gdk_event_free drops a reference to the window, so the event needs one of its own.
    trigger->button.window = GDK_WINDOW(g_object_ref(surface));
    trigger->button.time = GDK_CURRENT_TIME;
    trigger->button.button = GDK_BUTTON_SECONDARY;
    trigger->button.x = at.x;
    trigger->button.y = at.y;
    gdk_event_set_device(trigger, gdk_seat_get_pointer(seat));
  }
  // Both anchors are north-west: with the pointer at 120, 40 the menu's top left corner goes
  // there, unless GTK moves it to fit the screen.
  gtk_menu_popup_at_rect(GTK_MENU(widget), surface, &at, GDK_GRAVITY_NORTH_WEST,
                         GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
  // If "deactivate" did not come, the page would wait for its answer for ever; if it did,
  // `closing` makes this call do nothing.
  if (!gtk_widget_get_visible(widget)) {
    // No grab (another pop-up holds it): the menu closes at once.
    on_deactivate(GTK_MENU_SHELL(widget), shown);
  }
}

}  // namespace

shell::Extension menu_extension() {
  auto state = std::make_shared<State>();
  shell::Extension extension;
  extension.name = "menu";
  extension.commands["new"] = [state](shell::App& app, shell::PluginCall call, shell::Reply reply) {
    create(*state, app, call, std::move(reply));
  };
  extension.commands["set_as_app_menu"] = [state](shell::App& app, shell::PluginCall call,
                                                  shell::Reply reply) {
    set_as_app_menu(*state, app, call, std::move(reply));
  };
  extension.commands["popup"] = [state](shell::App& app, shell::PluginCall call,
                                        shell::Reply reply) {
    popup(*state, app, call, std::move(reply));
  };
  extension.on_event = [state](shell::App&, const shell::RunEvent& event) {
    if (event.kind == shell::RunEvent::Kind::WindowDestroyed) {
      state->windows.erase(event.window);
    }
  };
  return extension;
}

}  // namespace quorla::ext::menu
