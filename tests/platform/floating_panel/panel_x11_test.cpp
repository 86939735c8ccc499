// Runs on a private Xvfb display with openbox (see with_xvfb.sh --wm): the hints are read back
// as the window manager sees them.
#include "platform/extensions/floating_panel/panel.h"
#include "platform/extensions/floating_panel/screen.h"

// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorla::ext::floating_panel {
namespace {

// Polls the condition for up to 20 seconds and runs pending GTK events between checks, since focus
// and window manager changes arrive as events. The condition is tested first, so one that already
// holds returns at once without running the loop.
bool wait_for(const std::function<bool()>& condition) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) {
      return false;
    }
    while (gtk_events_pending()) {
      gtk_main_iteration_do(FALSE);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Reads a property that holds a list of atoms and returns their names. An unset property gives an
// empty list, which the test of the hidden panel relies on.
std::vector<std::string> atom_list(Window window, const char* property) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  std::vector<std::string> names;
  // The length counts 32-bit units, so at most 64 atoms are read.
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &rest, &data) == Success &&
      data != nullptr) {
    // Xlib delivers 32-bit items as an array of longs, which is the size of Atom, so the data can
    // be read as atoms directly.
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(display, atoms[i]);
      names.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  return names;
}

// _NET_WM_DESKTOP, or -1 when unset; 0xFFFFFFFF means every workspace.
long desktop_of(Window window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom type;
  int format;
  unsigned long count, rest;
  unsigned char* data = nullptr;
  // Unset stays distinct from every workspace: a property of 0xFFFFFFFF arrives as the long -1,
  // and the cast to 32 unsigned bits turns it into 4294967295.
  long desktop = -1;
  if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_DESKTOP", False), 0, 1,
                         False, XA_CARDINAL, &type, &format, &count, &rest, &data) == Success &&
      data != nullptr) {
    // Xlib hands 32-bit items out in longs, sign-extended.
    if (count == 1)
      desktop = static_cast<std::uint32_t>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return desktop;
}

bool has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

// Gives each test a toplevel window with one entry, already adopted as a panel but not yet shown.
// The fixture owns the window; the panel is released before the window is destroyed.
class FloatingPanelX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no X display";
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 800, 700);
    entry_ = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(window_), entry_);
    gtk_widget_show(entry_);
    // Realizing creates the X window without mapping it, so xid() works before the first showing.
    gtk_widget_realize(GTK_WIDGET(window_));
    panel_ = FloatingPanel::adopt(window_);
  }
  void TearDown() override {
    panel_.reset();
    // TearDown also runs when SetUp stopped at the missing display, and then there is no window.
    if (window_ != nullptr)
      gtk_widget_destroy(GTK_WIDGET(window_));
  }
  Window xid() { return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window_))); }

  // The window manager's view of the shown panel: on every workspace, outside taskbar and pager,
  // and above the other windows when it floats.
  void expect_panel_state(bool above) {
    // The window manager sets these properties in its own time, so the whole set is read anew on
    // each poll until it matches.
    auto matches = [&] {
      auto state = atom_list(xid(), "_NET_WM_STATE");
      // openbox puts a sticky window on every workspace instead of listing the sticky state.
      bool sticky = has(state, "_NET_WM_STATE_STICKY") || desktop_of(xid()) == 0xFFFFFFFFL;
      // Comparing with above makes the false case strict: the ABOVE state must then be absent, not
      // just unchecked.
      return sticky && has(state, "_NET_WM_STATE_ABOVE") == above &&
             has(state, "_NET_WM_STATE_SKIP_TASKBAR") && has(state, "_NET_WM_STATE_SKIP_PAGER");
    };
    EXPECT_TRUE(wait_for(matches))
        << "window manager state: " << testing::PrintToString(atom_list(xid(), "_NET_WM_STATE"))
        << " desktop " << desktop_of(xid());
  }

  GtkWindow* window_ = nullptr;
  GtkWidget* entry_ = nullptr;
  std::shared_ptr<FloatingPanel> panel_;
};

TEST_F(FloatingPanelX11, StaysHiddenUntilShownThenFloatsOnEveryWorkspaceWithTheKeyboard) {
  EXPECT_FALSE(panel_->is_visible());
  EXPECT_FALSE(gtk_widget_get_mapped(GTK_WIDGET(window_)));

  panel_->show_and_make_key();
  // The window manager grants the focus, so this must be awaited before the checks that depend on
  // it.
  ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(window_); })) << "never got the focus";
  EXPECT_TRUE(panel_->is_visible());
  EXPECT_TRUE(gtk_widget_has_focus(entry_)) << "the content is not the focused widget";
  EXPECT_FALSE(gtk_window_get_decorated(window_));

  EXPECT_EQ(atom_list(xid(), "_NET_WM_WINDOW_TYPE"),
            (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_UTILITY"}));
  expect_panel_state(true);

  // Every later showing is a panel on every workspace again, with the keyboard.
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE("after hide number " + std::to_string(cycle));
    panel_->resign_key();
    panel_->hide();
    EXPECT_FALSE(panel_->is_visible());
    ASSERT_TRUE(wait_for([&] { return !gtk_window_is_active(window_); }));
    // Without this wait the next expect_panel_state could match the state left over from the
    // previous showing and prove nothing.
    ASSERT_TRUE(wait_for([&] { return atom_list(xid(), "_NET_WM_STATE").empty(); }))
        << "the window manager still lists a state for the hidden panel";

    panel_->show_and_make_key();
    ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(window_); }));
    expect_panel_state(true);
  }

  // A panel that does not float is still on every workspace, but not above the others.
  panel_->set_floating(false);
  // The panel is hidden and shown again so that the check sees a complete new showing with
  // floating off.
  panel_->hide();
  ASSERT_TRUE(wait_for([&] { return !gtk_window_is_active(window_); }));
  panel_->show_and_make_key();
  ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(window_); }));
  expect_panel_state(false);
}

// The first half shows the default, where the panel stays visible after losing the focus; the
// second repeats the same switch with the option on.
TEST_F(FloatingPanelX11, HidesOnDeactivateOnlyWhenAsked) {
  GtkWindow* other = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_default_size(other, 200, 200);

  panel_->show_and_make_key();
  ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(window_); }));
  gtk_widget_show(GTK_WIDGET(other));
  // Presenting with a current server time keeps the window manager from treating the request as
  // outdated. The time is asked through the X window of other, so other has to be shown first.
  gtk_window_present_with_time(other,
                               gdk_x11_get_server_time(gtk_widget_get_window(GTK_WIDGET(other))));
  ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(other); }));
  EXPECT_TRUE(panel_->is_visible());

  panel_->set_hides_on_deactivate(true);
  panel_->show_and_make_key();
  ASSERT_TRUE(wait_for([&] { return gtk_window_is_active(window_); }));
  gtk_window_present_with_time(other,
                               gdk_x11_get_server_time(gtk_widget_get_window(GTK_WIDGET(other))));
  // The panel hides in response to the focus change, which may be handled after other has become
  // active.
  EXPECT_TRUE(wait_for([&] { return !panel_->is_visible(); }));
  gtk_widget_destroy(GTK_WIDGET(other));
}

TEST_F(FloatingPanelX11, ScreenIsReportedInPhysicalPixelsAndTheWindowMovesThere) {
  auto list = monitors(gdk_display_get_default());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (MonitorGeometry{0, 0, 1920, 1080, 1.0}));
  auto primary = primary_monitor(gdk_display_get_default());
  // Xvfb names no primary output; GDK then takes the first monitor.
  ASSERT_TRUE(primary.has_value());
  EXPECT_EQ(*primary, list[0]);

  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, 1234, 567);
  // Makes sure the server has processed the warp before the position is asked for.
  XSync(display, False);
  auto pointer = pointer_position(gdk_display_get_default());
  ASSERT_TRUE(pointer.has_value()) << pointer.error();
  EXPECT_EQ(*pointer, (std::pair{1234.0, 567.0}));

  // The target centres the 800x700 window on the 1920x1080 screen: (1920 - 800) / 2 = 560 and
  // (1080 - 700) / 2 = 190. It is set before the showing and must survive it.
  ASSERT_TRUE(move_window(window_, 560, 190));
  panel_->show_and_make_key();
  // Declared outside the condition so that the failure message can print the last position read.
  int x = -1, y = -1;
  ASSERT_TRUE(wait_for([&] {
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window_)), &x, &y);
    return x == 560 && y == 190;
  })) << "window at "
      << x << "," << y;
}

TEST(PanelRegistry, FindsByLabelAndReplaces) {
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  PanelRegistry registry;
  EXPECT_EQ(registry.find("quick-pane"), nullptr);
  GtkWindow* first = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* second = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto a = FloatingPanel::adopt(first);
  std::weak_ptr<FloatingPanel> weak_a = a;
  // The registry now holds the only strong reference, so weak_a expires as soon as the entry is
  // replaced.
  registry.insert("quick-pane", std::move(a));
  EXPECT_EQ(registry.find("quick-pane")->window(), first);
  registry.insert("quick-pane", FloatingPanel::adopt(second));
  EXPECT_EQ(registry.find("quick-pane")->window(), second);
  EXPECT_TRUE(weak_a.expired()) << "the replaced panel was not released";
  EXPECT_EQ(registry.find("main"), nullptr);

  // A panel whose window was destroyed answers as hidden and ignores calls.
  gtk_widget_destroy(GTK_WIDGET(second));
  // Destroying the window does not remove the entry: the panel is still found, but its window is
  // null.
  auto gone = registry.find("quick-pane");
  EXPECT_EQ(gone->window(), nullptr);
  EXPECT_FALSE(gone->is_visible());
  gone->show_and_make_key();
  gone->hide();
  // Releasing the replaced panel did not destroy its window, so the test still has to.
  gtk_widget_destroy(GTK_WIDGET(first));
}

}  // namespace
}  // namespace quorla::ext::floating_panel
