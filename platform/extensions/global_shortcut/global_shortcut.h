// System-wide keyboard shortcuts on X11: each registered accelerator is a passive grab of its
// key code on the root window (with the CapsLock and NumLock variants, so that the lock keys do
// not disable it), read back through a GDK event filter. Handlers run on the main thread, once
// when the key goes down (auto-repeat is ignored) and once when it comes up.
#pragma once

#include "platform/extensions/global_shortcut/accelerator.h"

#include "base/glib.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;

namespace quorla::ext::global_shortcut {

enum class ShortcutState { pressed, released };

using ShortcutHandler = std::function<void(const Accelerator&, ShortcutState)>;

class GlobalShortcuts {
 public:
  // Binds to an X11 display (the default display when null). Must be called on the main thread;
  // fails when the display is not an X11 one.
  static std::expected<std::unique_ptr<GlobalShortcuts>, std::string> create(
      GdkDisplay* display = nullptr);
  ~GlobalShortcuts();
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Grabs the accelerator's key system-wide. Fails when it is registered already, when no key of
  // the keyboard produces it, or when another X client holds it. The three operations below run
  // on the main thread: a caller on another thread waits while the event loop carries them out.
  std::expected<void, std::string> register_shortcut(const Accelerator& accelerator,
                                                     ShortcutHandler handler);
  // Releases one accelerator; fails when it is not registered.
  std::expected<void, std::string> unregister(const Accelerator& accelerator);
  // Releases every accelerator registered here.
  void unregister_all();

  bool is_registered(const Accelerator& accelerator) const;

  struct Grab;

 private:
  explicit GlobalShortcuts(GdkDisplay* display);
  std::expected<void, std::string> register_on_main(const Accelerator& accelerator,
                                                    ShortcutHandler handler);
  std::expected<void, std::string> unregister_on_main(const Accelerator& accelerator);
  void unregister_all_on_main();
  void release(const Grab& grab);
  std::vector<unsigned> lock_variants() const;
  bool handle_key_event(void* xevent);

  static int filter(void* xevent, void* event, void* self);

  base::GObjectPtr<GdkDisplay> display_;
  std::thread::id main_thread_;
  std::vector<std::shared_ptr<Grab>> grabs_;
};

}  // namespace quorla::ext::global_shortcut
