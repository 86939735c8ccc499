/*
 * Exercises the quick pane commands against in-memory fakes, so no real window, display or global
 * hotkey is touched. The geometry tests call the pure scaling and centring functions with tables
 * of numbers. The rest drive the commands through a fake host, which hands out a fake panel and
 * stores shortcut handlers; results are read back from the recorded calls, window positions, a
 * shortcut journal and captured log lines. The remembered accelerator is global state behind a
 * mutex, so the fixture resets it before each test, while the fakes are built anew each time.
 */
#include "src/commands/quick_pane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "base/log.h"

namespace quorla::log {
// Found by GoogleTest through argument-dependent lookup, which is why it sits in the namespace of
// Record. Failed comparisons then print level, target and message, with the level as its number.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << static_cast<int>(r.level) << ", " << r.target << ", \"" << r.message << "\"}";
}
}  // namespace quorla::log

namespace quorla::commands {
namespace {

// The log target expected on each record. Records are compared whole, so a changed target breaks
// these tests even when the message text stays the same.
constexpr std::string_view kTarget = "quorla_desktop_lib::commands::quick_pane";
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Fractions are cut towards zero on both sides: 700 x 1.001 = 700.7 gives 700, and 800 x -1.0009 =
// -800.72 gives -800, where rounding down would give -801. Products outside int32 clamp to its
// limits. 2^31 is the boundary case, one more than kMax, so a check written as "greater than 2^31"
// would miss it.
TEST(QuickPaneGeometry, ScaledExtentTruncatesSaturatesAndZeroesNaN) {
  struct Case {
    double logical, scale;
    std::int32_t expected;
  } cases[] = {
      {800.0, 1.0, 800},      {800.0, 2.0, 1600},        {700.0, 2.0, 1400},
      {800.0, 1.25, 1000},    {700.0, 1.001, 700},       {800.0, 1.0009, 800},
      {800.0, -1.0009, -800}, {800.0, 0.0, 0},           {800.0, kNaN, 0},
      {800.0, kInf, kMax},    {800.0, -kInf, kMin},      {800.0, 1e300, kMax},
      {800.0, -1e300, kMin},  {800.0, 2684354.56, kMax},  // exactly 2^31
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scaled_extent(c.logical, c.scale), c.expected) << c.logical << " x " << c.scale;
  }
}

// The position is the monitor's origin plus half of what the panel leaves free, per axis. At scale
// 1.5 the panel is 1200 x 1050, so on a 1920 x 1080 monitor at y = 1080 the result is x = 720 / 2
// = 360 and y = 1080 + 30 / 2 = 1095. With an infinite scale the width saturates and x = (1920 -
// 2147483647) / 2 = -1073740863. With minus infinity the difference is 1920 + 2147483648, which no
// longer fits int32, so the arithmetic has to be wider and clamp only at the end.
TEST(QuickPaneGeometry, CentresThePanelOnTheMonitor) {
  struct Case {
    Monitor monitor;
    PhysicalPosition expected;
  } cases[] = {
      // A Retina-like monitor: the panel is 1600 x 1400 physical pixels.
      {{0, 0, 2880, 1800, 2.0}, {640, 200}},
      // Left of the primary, smaller than the panel: it overhangs top and bottom by 50.
      {{-800, 0, 800, 600, 1.0}, {-800, -50}},
      // (1599 - 1600) / 2 truncates to 0, not -1.
      {{100, 0, 1599, 1400, 2.0}, {100, 0}},
      // (1597 - 1600) / 2 is -1.
      {{100, 0, 1597, 1400, 2.0}, {99, 0}},
      {{1920, 0, 2560, 1440, 1.0}, {2800, 370}},
      {{0, 1080, 1920, 1080, 1.5}, {360, 1095}},
      // A scale that is not a number gives a panel of 0: the centre of the monitor.
      {{10, 20, 1000, 800, kNaN}, {510, 420}},
      // Saturated panel extents and positions near the limits stay inside int32.
      {{0, 0, 1920, 1080, kInf}, {-1073740863, -1073741283}},
      {{0, 0, 1920, 1080, -kInf}, {1073742784, 1073742364}},
      {{kMax, kMax, 4000000000u, 4000000000u, 1.0}, {kMax, kMax}},
      {{kMin, kMin, 0, 0, 1e300}, {kMin, kMin}},
  };
  for (const auto& c : cases) {
    // The monitor is streamed into the message because all cases fail on the same source line.
    // EXPECT lets the loop go on, so one run reports each broken case.
    EXPECT_EQ(centred_panel_position(c.monitor), c.expected)
        << c.monitor.x << "," << c.monitor.y << " " << c.monitor.width << "x" << c.monitor.height
        << " @" << c.monitor.scale;
  }
}

// Records each state-changing call as text, in order, so a test can compare the whole sequence at
// once. Only showing and hiding change the visible flag; giving up key status leaves it alone.
// Reading the visibility is not recorded.
class FakePanel : public Panel {
 public:
  bool is_visible() const override { return visible; }
  void show_and_make_key() override {
    calls.push_back("show_and_make_key");
    visible = true;
  }
  void resign_key() override { calls.push_back("resign_key"); }
  void hide() override {
    calls.push_back("hide");
    visible = false;
  }
  void set_floating(bool v) override { calls.push_back(v ? "floating" : "not floating"); }
  void set_hides_on_deactivate(bool v) override {
    calls.push_back(v ? "hides on deactivate" : "stays on deactivate");
  }
  void set_becomes_key_only_if_needed(bool v) override {
    calls.push_back(v ? "key only if needed" : "key always");
  }
  // Public so that a test can set the starting state directly, without adding an entry to the
  // recorded calls.
  bool visible = false;
  std::vector<std::string> calls;
};

// An application with two side-by-side monitors and a shortcut table that parses the
// accelerators it is told are valid.
class FakeApp : public QuickPaneHost {
 public:
  std::expected<std::pair<double, double>, std::string> cursor_position() override {
    return cursor;
  }
  // A non-empty error text makes the query fail before any monitor is looked at. An empty optional
  // is a different outcome: the query worked, but the point lies on no monitor.
  std::expected<std::optional<Monitor>, std::string> monitor_from_point(double x,
                                                                        double y) override {
    if (!monitor_query_error.empty()) {
      return std::unexpected(monitor_query_error);
    }
    for (const auto& m : monitors) {
      // Left and top edges belong to a monitor, right and bottom edges do not, so x = 2879.9 is on
      // the first default monitor and x = 2880.0 on the second. The sums are done in double
      // because adding an unsigned size to a negative origin in integers could wrap around.
      if (x >= m.x && y >= m.y && x < double(m.x) + m.width && y < double(m.y) + m.height) {
        return m;
      }
    }
    return std::nullopt;
  }
  // By convention of this fake the first entry of the list is the primary monitor.
  std::optional<Monitor> primary_monitor() override {
    if (monitors.empty())
      return std::nullopt;
    return monitors.front();
  }
  bool has_window(std::string_view label) override {
    return window_exists && label == "quick-pane";
  }
  // A refused move is not recorded, so the positions list holds successful moves only.
  std::expected<void, std::string> set_window_position(std::string_view,
                                                       PhysicalPosition p) override {
    if (!move_error.empty())
      return std::unexpected(move_error);
    positions.push_back(p);
    return {};
  }
  std::expected<std::shared_ptr<Panel>, std::string> build_panel(
      const PanelOptions& options) override {
    // Noted before the error check, so the options of a failed build are kept too. The panel
    // pointer is assigned only on success and stays null after a first failure.
    built.push_back(options);
    if (!build_error.empty())
      return std::unexpected(build_error);
    panel = std::make_shared<FakePanel>();
    panel->visible = true;  // windows are created visible
    // Ownership is shared with the fake host, so the test can go on inspecting the same panel that
    // the commands act on.
    return panel;
  }
  // Gives null for the right label as well, as long as no panel has been built. That is how the
  // tests reach the PanelNotFound errors.
  std::shared_ptr<Panel> find_panel(std::string_view label) override {
    return label == "quick-pane" ? panel : nullptr;
  }
  std::expected<void, std::string> parse_shortcut(std::string_view a) override {
    if (!valid.contains(std::string(a)))
      return std::unexpected("unknown key in '" + std::string(a) + "'");
    return {};
  }
  std::expected<void, std::string> register_shortcut(std::string_view a,
                                                     ShortcutHandler handler) override {
    // Journalled before the checks, so refused attempts appear as well. Parsing is not journalled.
    journal.push_back("register " + std::string(a));
    if (taken.contains(std::string(a)))
      return std::unexpected("taken by another application");
    // A second grab of the same accelerator is refused, so re-registering an unchanged shortcut
    // works only if it is released first.
    if (grabbed.contains(std::string(a)))
      return std::unexpected("registered already");
    grabbed[std::string(a)] = std::move(handler);
    return {};
  }
  std::expected<void, std::string> unregister_shortcut(std::string_view a) override {
    journal.push_back("unregister " + std::string(a));
    // The erase count tells whether the accelerator was held; zero becomes the error that a stale
    // shortcut runs into.
    if (grabbed.erase(std::string(a)) == 0)
      return std::unexpected("not registered");
    return {};
  }
  // Leaves the journal and the remembered accelerator untouched, so the remembered value can name
  // a shortcut that is no longer grabbed.
  void unregister_all_shortcuts() override { grabbed.clear(); }

  // Runs the stored handler synchronously, so its effects can be checked right after the call. The
  // accelerator must be grabbed, otherwise at() throws std::out_of_range.
  void press(std::string_view a, ShortcutState s = ShortcutState::pressed) {
    grabbed.at(std::string(a))(s);
  }

  // The default pointer lies on the first monitor, so a plain show finds a monitor and logs no
  // fallback warning.
  std::expected<std::pair<double, double>, std::string> cursor{std::pair{100.0, 100.0}};
  std::vector<Monitor> monitors{{0, 0, 2880, 1800, 2.0}, {2880, 0, 1920, 1080, 1.0}};
  std::string monitor_query_error;
  bool window_exists = true;
  std::string move_error;
  std::vector<PhysicalPosition> positions;
  std::string build_error;
  std::vector<PanelOptions> built;
  std::shared_ptr<FakePanel> panel;
  std::set<std::string> valid{"CommandOrControl+Shift+.", "CmdOrCtrl+Shift+K", "CmdOrCtrl+Alt+J"};
  std::set<std::string> taken;
  std::map<std::string, ShortcutHandler> grabbed;
  std::vector<std::string> journal;
};

// Fixture holding one fake host and one log capture per test. GoogleTest builds a new fixture
// object for each test, so only the global accelerator needs an explicit reset.
class QuickPane : public ::testing::Test {
 protected:
  // The accelerator outlives a single test. Without the reset, a shortcut left by an earlier test
  // would make the first update here try to unregister something this host never grabbed.
  void SetUp() override {
    std::lock_guard lock(current_quick_pane_shortcut().mutex);
    current_quick_pane_shortcut().accelerator.reset();
  }
  // Reads under the same mutex that guards the accelerator and returns a copy, made before the
  // lock is released.
  std::optional<std::string> stored() {
    std::lock_guard lock(current_quick_pane_shortcut().mutex);
    return current_quick_pane_shortcut().accelerator;
  }
  // Builds the panel through the real create function, then forces the wanted visibility and drops
  // the "floating" and "hide" calls made on the way. Starting a new capture does the same for the
  // creation log line, so tests see only what they trigger themselves. It returns void because
  // ASSERT_TRUE requires that.
  void with_panel(bool visible) {
    ASSERT_TRUE(create_quick_pane_panel(app));
    app.panel->visible = visible;
    app.panel->calls.clear();
    capture = std::make_unique<log::Capture>();  // from here on
  }
  std::vector<log::Record> lines() { return capture->records(); }

  FakeApp app;
  std::unique_ptr<log::Capture> capture = std::make_unique<log::Capture>();
};

using L = log::Level;

TEST_F(QuickPane, CreateBuildsAFloatingPanelAndHidesIt) {
  ASSERT_TRUE(create_quick_pane_panel(app));
  // Fatal on a mismatch, since the next line indexes the first element.
  ASSERT_EQ(app.built.size(), 1u);
  const PanelOptions& o = app.built[0];
  EXPECT_EQ(o.label, "quick-pane");
  EXPECT_EQ(o.page, "quick-pane.html");
  EXPECT_EQ(o.title, "Quick Entry");
  EXPECT_EQ(o.width, 800.0);
  EXPECT_EQ(o.height, 700.0);
  EXPECT_FALSE(o.resizable);
  EXPECT_FALSE(o.decorations);
  EXPECT_TRUE(o.transparent);
  EXPECT_TRUE(o.centred);
  // The host creates the window visible, so creation has to hide it, and does so after making it
  // floating. The exact list also shows that no other panel setter is called.
  EXPECT_EQ(app.panel->calls, (std::vector<std::string>{"floating", "hide"}));
  EXPECT_FALSE(app.panel->visible);
  EXPECT_EQ(lines(), (std::vector<log::Record>{
                         {L::info, std::string(kTarget), "Quick pane NSPanel created (hidden)"}}));
}

TEST_F(QuickPane, CreateFailureLeavesNoPanelForTheCommands) {
  app.build_error = "the web view could not be created";
  auto created = create_quick_pane_panel(app);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error(),
            "Failed to create quick pane panel: the web view could not be created");
  // A failed creation is reported through the returned error alone, with nothing logged by the
  // function itself.
  EXPECT_TRUE(lines().empty());

  auto shown = show_quick_pane(app);
  ASSERT_FALSE(shown);
  EXPECT_EQ(shown.error(), "Quick pane panel not found: PanelNotFound");
  auto toggled = toggle_quick_pane(app);
  ASSERT_FALSE(toggled);
  EXPECT_EQ(toggled.error(), "Quick pane panel not found: PanelNotFound");
  dismiss_quick_pane(app);  // never fails
}

// The secondary monitor starts at x = 2880 with scale 1, so the panel is 800 x 700 there and lands
// at 2880 + (1920 - 800) / 2 = 3440 and (1080 - 700) / 2 = 190. From the second case on the panel
// is already visible, and showing it still moves it.
TEST_F(QuickPane, ShowCentresOnTheMonitorUnderThePointer) {
  with_panel(false);
  struct Case {
    std::pair<double, double> cursor;
    PhysicalPosition expected;
  } cases[] = {
      {{100.0, 100.0}, {640, 200}},    // primary, scale 2
      {{3000.5, 50.0}, {3440, 190}},   // secondary, scale 1
      {{2879.9, 1799.9}, {640, 200}},  // last pixel of the primary
      {{2880.0, 0.0}, {3440, 190}},    // first pixel of the secondary
  };
  for (const auto& c : cases) {
    app.cursor = c.cursor;
    // Cleared for each case so that the comparison proves exactly one move per show.
    app.positions.clear();
    ASSERT_TRUE(show_quick_pane(app));
    EXPECT_EQ(app.positions, (std::vector<PhysicalPosition>{c.expected}))
        << c.cursor.first << "," << c.cursor.second;
  }
  EXPECT_TRUE(app.panel->visible);
  EXPECT_EQ(app.panel->calls.back(), "show_and_make_key");
}

// The steps build on each other: the query error set in the second one stays set, and the position
// count carries over. Each local capture holds the records logged after it was made, which keeps
// the expected lines of a step separate.
TEST_F(QuickPane, ShowFallsBackToThePrimaryMonitorOrToTheLastPosition) {
  with_panel(false);
  const auto info = log::Record{L::info, std::string(kTarget), "Showing quick pane window"};

  app.cursor = std::pair{-5000.0, 10.0};  // outside every monitor
  ASSERT_TRUE(show_quick_pane(app));
  EXPECT_EQ(app.positions, (std::vector<PhysicalPosition>{{640, 200}}));
  EXPECT_EQ(lines(), (std::vector<log::Record>{
                         info,
                         {L::warn, std::string(kTarget),
                          "No monitor found at cursor position, trying primary monitor"}}));

  log::Capture failed_query;
  app.monitor_query_error = "the display went away";
  ASSERT_TRUE(show_quick_pane(app));
  EXPECT_EQ(app.positions.size(), 2u);
  EXPECT_EQ(app.positions.back(), (PhysicalPosition{640, 200}));
  // A failed query falls back to the primary monitor as well, but logs its own warning in place of
  // the "No monitor found" one.
  EXPECT_EQ(
      failed_query.records(),
      (std::vector<log::Record>{info,
                                {L::warn, std::string(kTarget),
                                 "Failed to get monitor from point: the display went away"}}));

  log::Capture no_primary;
  app.monitors.clear();
  ASSERT_TRUE(show_quick_pane(app));
  // With no monitor left there is nothing to centre on, so the count stays at the two moves made
  // before and the panel is shown where it was.
  EXPECT_EQ(app.positions.size(), 2u) << "positioned without a monitor";
  EXPECT_TRUE(app.panel->visible);

  log::Capture no_cursor;
  app.cursor = std::unexpected("no pointer device");
  ASSERT_TRUE(show_quick_pane(app));
  EXPECT_EQ(app.positions.size(), 2u);
  EXPECT_EQ(no_cursor.records(),
            (std::vector<log::Record>{info,
                                      {L::warn, std::string(kTarget),
                                       "Failed to get cursor position: no pointer device"}}));
}

// Positioning is best effort: neither a missing window nor a failed move may stop the panel from
// being shown or turn into an error of the command.
TEST_F(QuickPane, ShowGoesOnWhenTheWindowIsMissingOrCannotBeMoved) {
  with_panel(false);
  app.window_exists = false;
  ASSERT_TRUE(show_quick_pane(app));
  EXPECT_TRUE(app.positions.empty());
  EXPECT_TRUE(app.panel->visible);

  // Hidden again by hand; otherwise the later visibility check would pass on the result of the
  // first show.
  app.panel->visible = false;
  app.window_exists = true;
  app.move_error = "the window is not realised";
  log::Capture move_failed;
  ASSERT_TRUE(show_quick_pane(app));
  EXPECT_TRUE(app.panel->visible);
  EXPECT_TRUE(move_failed.contains(L::warn, kTarget,
                                   "Failed to set window position: the window is not realised"));
}

TEST_F(QuickPane, ToggleShowsAHiddenPanelAndDismissesAVisibleOne) {
  with_panel(false);
  ASSERT_TRUE(toggle_quick_pane(app));
  EXPECT_TRUE(app.panel->visible);
  ASSERT_TRUE(toggle_quick_pane(app));
  EXPECT_FALSE(app.panel->visible);
  // Key status is given up before the panel is hidden, and the order is part of what is checked.
  EXPECT_EQ(app.panel->calls,
            (std::vector<std::string>{"show_and_make_key", "resign_key", "hide"}));
  // Toggling logs its own line first and then the line of the show or dismiss it carries out.
  EXPECT_EQ(lines(), (std::vector<log::Record>{
                         {L::info, std::string(kTarget), "Toggling quick pane window"},
                         {L::info, std::string(kTarget), "Showing quick pane window"},
                         {L::info, std::string(kTarget), "Toggling quick pane window"},
                         {L::info, std::string(kTarget), "Dismissing quick pane window"}}));
}

TEST_F(QuickPane, DismissingAHiddenPanelDoesNothingAndLogsNothing) {
  with_panel(false);
  dismiss_quick_pane(app);
  EXPECT_TRUE(app.panel->calls.empty());
  EXPECT_TRUE(lines().empty());
}

// With no shortcut remembered the first update only registers. Later ones unregister the old
// accelerator first, even when the new one is identical, because the host refuses to grab one that
// is still held.
TEST_F(QuickPane, UpdateReplacesTheShortcutAndNullMeansTheDefault) {
  ASSERT_TRUE(update_quick_pane_shortcut(app, std::nullopt));
  EXPECT_EQ(stored(), "CommandOrControl+Shift+.");
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  EXPECT_EQ(stored(), "CmdOrCtrl+Shift+K");
  // The same accelerator again: released and grabbed anew.
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  // Five entries for three updates: one for the first, two for each of the others.
  EXPECT_EQ(app.journal, (std::vector<std::string>{
                             "register CommandOrControl+Shift+.",
                             "unregister CommandOrControl+Shift+.", "register CmdOrCtrl+Shift+K",
                             "unregister CmdOrCtrl+Shift+K", "register CmdOrCtrl+Shift+K"}));
  EXPECT_EQ(app.grabbed.size(), 1u);
  EXPECT_TRUE(app.grabbed.contains("CmdOrCtrl+Shift+K"));
  EXPECT_EQ(
      lines(),
      (std::vector<log::Record>{
          {L::info, std::string(kTarget),
           "Updating quick pane shortcut to: CommandOrControl+Shift+."},
          {L::info, std::string(kTarget), "Quick pane shortcut updated successfully"},
          {L::info, std::string(kTarget), "Updating quick pane shortcut to: CmdOrCtrl+Shift+K"},
          {L::info, std::string(kTarget), "Quick pane shortcut updated successfully"},
          {L::info, std::string(kTarget), "Updating quick pane shortcut to: CmdOrCtrl+Shift+K"},
          {L::info, std::string(kTarget), "Quick pane shortcut updated successfully"}}));
}

// Release of the old shortcut comes before parsing the new one, so a refused update ends with
// nothing grabbed and nothing remembered. Forgetting the old value matters: if it stayed, the next
// update would try to unregister it again and log a warning.
TEST_F(QuickPane, AFailedUpdateLeavesNoShortcutAndTheNextOneUnregistersNothing) {
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  for (std::string bad : {"", "CmdOrCtrl+Hyper"}) {
    auto refused = update_quick_pane_shortcut(app, bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Failed to register shortcut '" + bad + "': unknown key in '" + bad + "'");
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(app.grabbed.empty()) << "the old shortcut is released before the new is parsed";
  }
  // This accelerator is in the valid set, so it gets past parsing and fails at registration, the
  // second place where an update can be refused.
  app.taken.insert("CmdOrCtrl+Alt+J");
  auto taken = update_quick_pane_shortcut(app, "CmdOrCtrl+Alt+J");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(),
            "Failed to register shortcut 'CmdOrCtrl+Alt+J': taken by another application");
  EXPECT_EQ(stored(), std::nullopt);

  app.journal.clear();
  log::Capture next;
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  EXPECT_EQ(app.journal, (std::vector<std::string>{"register CmdOrCtrl+Shift+K"}));
  // The two records are the "Updating" and "updated successfully" lines.
  EXPECT_EQ(next.records().size(), 2u) << "no warning about an old shortcut";
}

// Trouble with the old shortcut is logged as a warning and never blocks the new one; the
// remembered accelerator is replaced in both cases.
TEST_F(QuickPane, AStaleOrUnparsableOldShortcutIsWarnedAboutAndDropped) {
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  app.unregister_all_shortcuts();  // what closing the main window does
  log::Capture stale;
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Alt+J"));
  EXPECT_TRUE(stale.contains(
      L::warn, kTarget, "Failed to unregister old shortcut 'CmdOrCtrl+Shift+K': not registered"));
  EXPECT_EQ(stored(), "CmdOrCtrl+Alt+J");

  app.valid.erase("CmdOrCtrl+Alt+J");  // e.g. a keyboard map without that key any more
  log::Capture unparsable;
  ASSERT_TRUE(update_quick_pane_shortcut(app, "CmdOrCtrl+Shift+K"));
  EXPECT_TRUE(unparsable.contains(
      L::warn, kTarget,
      "Failed to parse old shortcut 'CmdOrCtrl+Alt+J': unknown key in 'CmdOrCtrl+Alt+J'"));
  EXPECT_EQ(stored(), "CmdOrCtrl+Shift+K");
}

// The host delivers the press and the release of a key to the same handler. If releases toggled
// too, one keystroke would show the panel and hide it again at once.
TEST_F(QuickPane, EachPressTogglesOnceAndReleasesDoNothing) {
  with_panel(false);
  ASSERT_TRUE(register_quick_pane_shortcut(app, "CommandOrControl+Shift+."));
  app.press("CommandOrControl+Shift+.");
  EXPECT_TRUE(app.panel->visible);
  app.press("CommandOrControl+Shift+.", ShortcutState::released);
  EXPECT_TRUE(app.panel->visible);
  app.press("CommandOrControl+Shift+.");
  EXPECT_FALSE(app.panel->visible);
  EXPECT_EQ(app.panel->calls,
            (std::vector<std::string>{"show_and_make_key", "resign_key", "hide"}));
  // The handler logs before it toggles, so its line comes first.
  EXPECT_EQ(lines().front(),
            (log::Record{L::info, std::string(kTarget), "Quick pane shortcut triggered"}));
}

// Registration works without a panel, because the panel is looked up when the key is pressed. A
// handler has no caller to hand the error to, so it logs it, putting its own prefix before the
// text returned by the toggle.
TEST_F(QuickPane, APressWithoutAPanelLogsTheToggleError) {
  ASSERT_TRUE(register_quick_pane_shortcut(app, "CommandOrControl+Shift+."));
  app.press("CommandOrControl+Shift+.");
  EXPECT_TRUE(capture->contains(L::error, kTarget,
                                "Failed to toggle quick pane: Quick pane panel not found: "
                                "PanelNotFound"));
}

// Snake case and camel case spellings reach the same setter, with the value passed on unchanged.
// Five calls leave four entries, since the unknown name has no effect.
TEST_F(QuickPane, PanelPropertiesByName) {
  FakePanel panel;
  set_panel_property(panel, "hides_on_deactivate", true);
  set_panel_property(panel, "hidesOnDeactivate", false);
  set_panel_property(panel, "becomesKeyOnlyIfNeeded", true);
  set_panel_property(panel, "is_floating_panel", false);
  set_panel_property(panel, "isFloatingPanel", true);  // not a name of ours: ignored
  EXPECT_EQ(panel.calls, (std::vector<std::string>{"hides on deactivate", "stays on deactivate",
                                                   "key only if needed", "not floating"}));
}

}  // namespace
}  // namespace quorla::commands
