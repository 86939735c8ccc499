#include "platform/extensions/global_shortcut/global_shortcut.h"

#include "base/glib.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <future>

#include <fmt/format.h>

namespace quorla::ext::global_shortcut {

struct GlobalShortcuts::Grab {
  Accelerator accelerator;
  unsigned keycode = 0;
  unsigned mask = 0;  // X modifier mask without the lock keys
  std::vector<unsigned> variants;
  ShortcutHandler handler;
  bool down = false;  // between the press that fired and its release
};

namespace {

constexpr unsigned kRelevantMask = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

unsigned x_mask(std::uint8_t modifiers) {
  unsigned mask = 0;
  if (modifiers & kControl) {
    mask |= ControlMask;
  }
  if (modifiers & kShift) {
    mask |= ShiftMask;
  }
  if (modifiers & kAlt) {
    mask |= Mod1Mask;
  }
  if (modifiers & kSuper) {
    mask |= Mod4Mask;
  }
  return mask;
}

Display* xdisplay_of(GdkDisplay* display) {
  return GDK_DISPLAY_XDISPLAY(display);
}

Window root_of(GdkDisplay* display) {
  return DefaultRootWindow(xdisplay_of(display));
}

GdkWindow* gdk_root_of(GdkDisplay* display) {
  return gdk_screen_get_root_window(gdk_display_get_default_screen(display));
}

// Runs `work` on the main thread: directly when already there, otherwise through the default
// main context while the caller waits for its answer.
template <typename T>
T on_main_thread(std::thread::id main_thread, std::function<T()> work) {
  if (std::this_thread::get_id() == main_thread) {
    return work();
  }
  struct Call {
    std::function<T()> work;
    std::promise<T> answer;
  };
  auto* call = static_cast<Call*>(base::box(Call{std::move(work), {}}));
  auto answer = call->answer.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        if constexpr (std::is_void_v<T>) {
          c->work();
          c->answer.set_value();
        } else {
          c->answer.set_value(c->work());
        }
        return G_SOURCE_REMOVE;
      },
      call, &base::free_boxed<Call>);
  return answer.get();
}

}  // namespace

std::expected<std::unique_ptr<GlobalShortcuts>, std::string> GlobalShortcuts::create(
    GdkDisplay* display) {
  if (display == nullptr) {
    display = gdk_display_get_default();
  }
  if (display == nullptr) {
    return std::unexpected("there is no display");
  }
  if (!GDK_IS_X11_DISPLAY(display)) {
    return std::unexpected("global shortcuts need an X11 display");
  }
  return std::unique_ptr<GlobalShortcuts>(new GlobalShortcuts(display));
}

GlobalShortcuts::GlobalShortcuts(GdkDisplay* display)
    : display_(GDK_DISPLAY(g_object_ref(display))), main_thread_(std::this_thread::get_id()) {
  // Key events on the root window reach us only through a filter: GDK has no window there
  // that would turn them into events of its own.
  gdk_window_add_filter(gdk_root_of(display_.get()), reinterpret_cast<GdkFilterFunc>(&filter),
                        this);
}

GlobalShortcuts::~GlobalShortcuts() {
  on_main_thread<void>(main_thread_, [this] {
    unregister_all_on_main();
    gdk_window_remove_filter(gdk_root_of(display_.get()), reinterpret_cast<GdkFilterFunc>(&filter),
                             this);
  });
}

std::expected<void, std::string> GlobalShortcuts::register_shortcut(const Accelerator& accelerator,
                                                                    ShortcutHandler handler) {
  return on_main_thread<std::expected<void, std::string>>(
      main_thread_, [&] { return register_on_main(accelerator, std::move(handler)); });
}

std::expected<void, std::string> GlobalShortcuts::unregister(const Accelerator& accelerator) {
  return on_main_thread<std::expected<void, std::string>>(
      main_thread_, [&] { return unregister_on_main(accelerator); });
}

void GlobalShortcuts::unregister_all() {
  on_main_thread<void>(main_thread_, [this] { unregister_all_on_main(); });
}

bool GlobalShortcuts::is_registered(const Accelerator& accelerator) const {
  return std::any_of(grabs_.begin(), grabs_.end(),
                     [&](const auto& grab) { return grab->accelerator == accelerator; });
}

// The lock modifiers that may be on while the shortcut is pressed: CapsLock and NumLock (whose
// modifier bit depends on the keyboard map).
std::vector<unsigned> GlobalShortcuts::lock_variants() const {
  Display* xdisplay = xdisplay_of(display_.get());
  unsigned num_lock = 0;
  KeyCode num_lock_code = XKeysymToKeycode(xdisplay, XK_Num_Lock);
  if (XModifierKeymap* map = XGetModifierMapping(xdisplay)) {
    for (int mod = 0; mod < 8 && num_lock_code != 0; ++mod) {
      for (int k = 0; k < map->max_keypermod; ++k) {
        if (map->modifiermap[mod * map->max_keypermod + k] == num_lock_code) {
          num_lock = 1u << mod;
        }
      }
    }
    XFreeModifiermap(map);
  }
  std::vector<unsigned> variants{0, LockMask};
  if (num_lock != 0 && num_lock != LockMask) {
    variants.push_back(num_lock);
    variants.push_back(num_lock | LockMask);
  }
  return variants;
}

std::expected<void, std::string> GlobalShortcuts::register_on_main(const Accelerator& accelerator,
                                                                   ShortcutHandler handler) {
  if (is_registered(accelerator)) {
    return std::unexpected(fmt::format("{} is registered already", accelerator.to_string()));
  }
  Display* xdisplay = xdisplay_of(display_.get());
  KeyCode keycode = XKeysymToKeycode(xdisplay, accelerator.keysym);
  if (keycode == 0) {
    return std::unexpected(fmt::format("no key of this keyboard gives '{}'", accelerator.key));
  }
  auto grab = std::make_shared<Grab>();
  grab->accelerator = accelerator;
  grab->keycode = keycode;
  grab->mask = x_mask(accelerator.modifiers);
  grab->variants = lock_variants();
  grab->handler = std::move(handler);

  // A key held by another client gives BadAccess, which arrives asynchronously: trap it and
  // sync so that it is seen here and not by the default handler, which would end the process.
  gdk_x11_display_error_trap_push(display_.get());
  for (unsigned variant : grab->variants) {
    XGrabKey(xdisplay, keycode, grab->mask | variant, root_of(display_.get()), False, GrabModeAsync,
             GrabModeAsync);
  }
  gint error = gdk_x11_display_error_trap_pop(display_.get());
  if (error != 0) {
    // Undo the variants that did succeed so that nothing half-registered stays behind.
    release(*grab);
    if (error == BadAccess) {
      return std::unexpected(fmt::format(
          "{} is already taken by another application (the X server refused the key grab)",
          accelerator.to_string()));
    }
    return std::unexpected(fmt::format("the X server refused to grab {} (X error {})",
                                       accelerator.to_string(), error));
  }
  grabs_.push_back(std::move(grab));
  return {};
}

void GlobalShortcuts::release(const Grab& grab) {
  Display* xdisplay = xdisplay_of(display_.get());
  gdk_x11_display_error_trap_push(display_.get());
  for (unsigned variant : grab.variants) {
    XUngrabKey(xdisplay, grab.keycode, grab.mask | variant, root_of(display_.get()));
  }
  // Popping with a round trip: the key is free for other clients once this returns.
  gdk_x11_display_error_trap_pop_ignored(display_.get());
  XSync(xdisplay, False);
}

std::expected<void, std::string> GlobalShortcuts::unregister_on_main(
    const Accelerator& accelerator) {
  auto it = std::find_if(grabs_.begin(), grabs_.end(),
                         [&](const auto& grab) { return grab->accelerator == accelerator; });
  if (it == grabs_.end()) {
    return std::unexpected(fmt::format("{} is not registered", accelerator.to_string()));
  }
  release(**it);
  grabs_.erase(it);
  return {};
}

void GlobalShortcuts::unregister_all_on_main() {
  for (const auto& grab : grabs_) {
    release(*grab);
  }
  grabs_.clear();
}

int GlobalShortcuts::filter(void* xevent, void* /*event*/, void* self) {
  return static_cast<GlobalShortcuts*>(self)->handle_key_event(xevent) ? GDK_FILTER_REMOVE
                                                                       : GDK_FILTER_CONTINUE;
}

bool GlobalShortcuts::handle_key_event(void* raw) {
  auto* event = static_cast<XEvent*>(raw);
  if (event->type != KeyPress && event->type != KeyRelease) {
    return false;
  }
  const XKeyEvent& key = event->xkey;
  std::shared_ptr<Grab> grab;
  for (const auto& candidate : grabs_) {
    if (candidate->keycode != key.keycode) {
      continue;
    }
    // A release belongs to the press that fired, whatever modifiers are still held by then.
    bool matches = event->type == KeyRelease ? candidate->down
                                             : (key.state & kRelevantMask) == candidate->mask;
    if (matches) {
      grab = candidate;
      break;
    }
  }
  if (!grab) {
    return false;
  }
  if (event->type == KeyPress) {
    if (grab->down) {
      return true;  // auto-repeat: the key never came up
    }
    grab->down = true;
  } else {
    // Without detectable auto-repeat the server sends a release and a press with the same time
    // for every repeat: such a release is not the end of the press.
    Display* xdisplay = xdisplay_of(display_.get());
    if (XEventsQueued(xdisplay, QueuedAfterReading) > 0) {
      XEvent next;
      XPeekEvent(xdisplay, &next);
      if (next.type == KeyPress && next.xkey.keycode == key.keycode && next.xkey.time == key.time) {
        return true;
      }
    }
    grab->down = false;
  }
  // The handler may unregister its own shortcut: hold the grab and a copy of what it needs.
  ShortcutHandler handler = grab->handler;
  Accelerator accelerator = grab->accelerator;
  if (handler) {
    handler(accelerator,
            event->type == KeyPress ? ShortcutState::pressed : ShortcutState::released);
  }
  return true;
}

}  // namespace quorla::ext::global_shortcut
