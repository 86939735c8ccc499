// Runs on a private Xvfb display (see with_xvfb.sh). A second X connection plays the user's
// keyboard (XTest) and the other application that may hold a key.
#include "platform/extensions/global_shortcut/global_shortcut.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>

#include <chrono>
#include <thread>
#include <vector>

namespace quorla::ext::global_shortcut {
namespace {

using State = ShortcutState;

// Has its own X connection, so the server treats it as a separate application: its grabs compete
// with those under test, and closing the connection releases them.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() { XCloseDisplay(display_); }

  void key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False, 0);
    // Xlib buffers requests; without the flush the event could stay in this process while the test
    // waits for it.
    XFlush(display_);
  }
  void set_auto_repeat(unsigned delay_ms, unsigned interval_ms) {
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, delay_ms, interval_ms);
    XAutoRepeatOn(display_);
    XSync(display_, False);
  }
  // Presses the keys in the given order and releases them in reverse, so the modifiers are down
  // for as long as the last key.
  void chord(const std::vector<unsigned long>& keys) {
    for (auto k : keys)
      key(k, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      key(*it, false);
  }
  // True when this client could grab the key itself (with no lock modifier on).
  bool try_grab(unsigned long keysym, unsigned mask) {
    error_ = 0;
    // A refused grab is reported later as an X error, and Xlib's default handler would end the
    // process. The XSync makes the error arrive while this handler is still installed. A
    // successful try keeps the key grabbed until ungrab or the end of the connection.
    auto previous = XSetErrorHandler(&OtherClient::on_error);
    XGrabKey(display_, XKeysymToKeycode(display_, keysym), mask, DefaultRootWindow(display_), False,
             GrabModeAsync, GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return error_ == 0;
  }
  void ungrab(unsigned long keysym, unsigned mask) {
    XUngrabKey(display_, XKeysymToKeycode(display_, keysym), mask, DefaultRootWindow(display_));
    XSync(display_, False);
  }

 private:
  static int on_error(Display*, XErrorEvent* e) {
    error_ = e->error_code;
    return 0;
  }
  // Static because an Xlib error handler is a plain function without a user pointer. try_grab
  // resets it before each attempt.
  static inline int error_ = 0;
  Display* display_;
};

struct Fired {
  std::string key;
  State state;
  bool operator==(const Fired&) const = default;
};
void PrintTo(const Fired& f, std::ostream* os) {
  *os << f.key << (f.state == State::pressed ? " pressed" : " released");
}

// Collects what the handlers report in fired_, in order, while user_ types on a connection of its
// own. Events reach the handlers only when a test runs the main context, so each test sends its
// keys first and then pumps.
class GlobalShortcutsX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gdk_init_check(nullptr, nullptr)) << "no X display";
    auto created = GlobalShortcuts::create();
    ASSERT_TRUE(created.has_value()) << created.error();
    shortcuts_ = std::move(*created);
  }

  ShortcutHandler recorder() {
    return [this](const Accelerator& a, State s) { fired_.push_back({a.to_string(), s}); };
  }

  // Lets the main loop deliver what the server has sent, until `count` events have fired or a
  // generous time has passed (then the comparison in the test shows what is missing).
  void pump(std::size_t count) {
    // count is the total since the test began, not the number of new events, because fired_ is not
    // cleared.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (fired_.size() < count && std::chrono::steady_clock::now() < until) {
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    settle();
  }
  // Round trip to the server, then drain: anything extra that was sent has arrived by now.
  void settle() {
    gdk_display_sync(gdk_display_get_default());
    // Keeps draining for at least 50 x 2 = 100 ms, so that a surplus event shows up in the
    // comparison instead of being missed.
    for (int i = 0; i < 50; ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  Accelerator parse(std::string_view text) { return *parse_accelerator(text); }

  OtherClient user_;
  std::unique_ptr<GlobalShortcuts> shortcuts_;
  std::vector<Fired> fired_;
};

// The chord without Shift is sent first; if it fired, its events would stand at the front of the
// list and break the comparison.
TEST_F(GlobalShortcutsX11, PressAndReleaseFireOnceEachAndOnlyForTheirModifiers) {
  ASSERT_TRUE(shortcuts_->register_shortcut(parse("CommandOrControl+Shift+."), recorder()));

  user_.chord({XK_Control_L, XK_period});  // Shift missing: not ours
  user_.chord({XK_Control_L, XK_Shift_L, XK_period});
  pump(2);
  EXPECT_EQ(fired_, (std::vector<Fired>{{"Ctrl+Shift+Period", State::pressed},
                                        {"Ctrl+Shift+Period", State::released}}));
}

TEST_F(GlobalShortcutsX11, HoldingTheKeyPressesOnceAndModifiersLetGoFirstStillRelease) {
  ASSERT_TRUE(shortcuts_->register_shortcut(parse("CmdOrCtrl+Shift+K"), recorder()));

  // The server repeats a held key after 100 ms, every 20 ms.
  user_.set_auto_repeat(100, 20);
  user_.key(XK_Control_L, true);
  user_.key(XK_Shift_L, true);
  user_.key(XK_k, true);
  // Holds the key for 600 ms, which leaves room for about (600 - 100) / 20 = 25 repeats. None of
  // them may add a press.
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
  while (std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // With the modifiers up first, the release of K no longer carries the registered mask, yet it
  // must still be reported.
  user_.key(XK_Shift_L, false);
  user_.key(XK_Control_L, false);
  user_.key(XK_k, false);
  pump(2);
  EXPECT_EQ(fired_, (std::vector<Fired>{{"Ctrl+Shift+K", State::pressed},
                                        {"Ctrl+Shift+K", State::released}}));
}

// The first chord runs with both locks on, the second after they are switched off again. Each
// gives a press and a release, so 2 x 2 = 4 events are expected.
TEST_F(GlobalShortcutsX11, CapsLockAndNumLockDoNotDisableTheShortcut) {
  ASSERT_TRUE(shortcuts_->register_shortcut(parse("CmdOrCtrl+Alt+Num5"), recorder()));
  user_.chord({XK_Caps_Lock});
  user_.chord({XK_Num_Lock});
  user_.chord({XK_Control_L, XK_Alt_L, XK_KP_5});
  user_.chord({XK_Caps_Lock});
  user_.chord({XK_Num_Lock});
  user_.chord({XK_Control_L, XK_Alt_L, XK_KP_5});
  pump(4);
  EXPECT_EQ(fired_.size(), 4u);
}

TEST_F(GlobalShortcutsX11, AKeyHeldByAnotherClientIsRefusedWithNothingLeftGrabbed) {
  OtherClient other;
  ASSERT_TRUE(other.try_grab(XK_period, ControlMask | ShiftMask));

  // other holds only the combination without locks, so one refused grab must fail the whole
  // registration.
  auto refused = shortcuts_->register_shortcut(parse("CommandOrControl+Shift+."), recorder());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "Ctrl+Shift+Period is already taken by another application (the X server refused "
            "the key grab)");
  EXPECT_FALSE(shortcuts_->is_registered(parse("CommandOrControl+Shift+.")));

  // The lock variants that did succeed were given back: the other client can take them.
  OtherClient third;
  // X matches the modifier state of a grab exactly, so the shortcut with Caps Lock on is a
  // separate grab, and a grab left behind would make this try fail.
  EXPECT_TRUE(third.try_grab(XK_period, ControlMask | ShiftMask | LockMask));

  other.ungrab(XK_period, ControlMask | ShiftMask);
  third.ungrab(XK_period, ControlMask | ShiftMask | LockMask);
  // Once both clients have let go, the same shortcut registers, so the refusal left no trace.
  EXPECT_TRUE(shortcuts_->register_shortcut(parse("CommandOrControl+Shift+."), recorder()));
}

TEST_F(GlobalShortcutsX11, UnregisterReleasesTheKeyAndStopsTheHandler) {
  auto k = parse("CmdOrCtrl+Shift+K");
  auto j = parse("CmdOrCtrl+Shift+J");
  ASSERT_TRUE(shortcuts_->register_shortcut(k, recorder()));
  ASSERT_TRUE(shortcuts_->register_shortcut(j, recorder()));
  // A second registration of the same shortcut is refused with its own message, not with the one
  // about another application.
  auto twice = shortcuts_->register_shortcut(k, recorder());
  ASSERT_FALSE(twice.has_value());
  EXPECT_EQ(twice.error(), "Ctrl+Shift+K is registered already");

  ASSERT_TRUE(shortcuts_->unregister(k));
  auto again = shortcuts_->unregister(k);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "Ctrl+Shift+K is not registered");

  OtherClient other;
  EXPECT_TRUE(other.try_grab(XK_k, ControlMask | ShiftMask));
  // J is still registered, so releasing K must not have released it too.
  EXPECT_FALSE(other.try_grab(XK_j, ControlMask | ShiftMask));
  other.ungrab(XK_k, ControlMask | ShiftMask);

  // K is typed first and must stay silent; only the two events of J may arrive.
  user_.chord({XK_Control_L, XK_Shift_L, XK_k});
  user_.chord({XK_Control_L, XK_Shift_L, XK_j});
  pump(2);
  EXPECT_EQ(fired_, (std::vector<Fired>{{"Ctrl+Shift+J", State::pressed},
                                        {"Ctrl+Shift+J", State::released}}));

  shortcuts_->unregister_all();
  EXPECT_FALSE(shortcuts_->is_registered(j));
  EXPECT_TRUE(other.try_grab(XK_j, ControlMask | ShiftMask));
}

TEST_F(GlobalShortcutsX11, AHandlerMayReplaceItsOwnShortcut) {
  auto k = parse("CmdOrCtrl+Shift+K");
  auto j = parse("CmdOrCtrl+Shift+J");
  // The handler removes its own registration while it is running, so the call must survive the
  // loss of its entry.
  ASSERT_TRUE(shortcuts_->register_shortcut(k, [&](const Accelerator& a, State s) {
    fired_.push_back({a.to_string(), s});
    if (s == State::pressed) {
      ASSERT_TRUE(shortcuts_->unregister(k));
      ASSERT_TRUE(shortcuts_->register_shortcut(j, recorder()));
    }
  }));
  user_.chord({XK_Control_L, XK_Shift_L, XK_k});
  // Waits for the press of K, whose handler registers J; typed earlier, J might not be grabbed
  // yet.
  pump(1);
  user_.chord({XK_Control_L, XK_Shift_L, XK_j});
  pump(3);
  // The release of K belongs to a grab that is gone: only J's press and release follow.
  EXPECT_EQ(fired_, (std::vector<Fired>{{"Ctrl+Shift+K", State::pressed},
                                        {"Ctrl+Shift+J", State::pressed},
                                        {"Ctrl+Shift+J", State::released}}));
}

TEST_F(GlobalShortcutsX11, ACallerOnAnotherThreadIsServedByTheMainLoop) {
  // Empty until the worker has its answer, and read only after the join, so the two threads do not
  // touch it at once.
  std::optional<std::expected<void, std::string>> answer;
  std::thread worker(
      [&] { answer = shortcuts_->register_shortcut(parse("CmdOrCtrl+Shift+K"), recorder()); });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The main context has to run while the worker waits; joining first would leave nobody to serve
  // the call. The loop ends on registration or after 20 seconds.
  while (!shortcuts_->is_registered(parse("CmdOrCtrl+Shift+K")) &&
         std::chrono::steady_clock::now() < until) {
    g_main_context_iteration(nullptr, FALSE);
  }
  worker.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->has_value());
}

}  // namespace
}  // namespace quorla::ext::global_shortcut
