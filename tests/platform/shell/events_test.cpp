/*
 * Checks how events find their listeners. A target is parsed from JSON, listener_hears compares a
 * listener's target with the one an event was sent to, and ListenerRegistry selects registered
 * listeners by event name and target. Registrations belong to a numbered view, which limits who
 * can remove them and lets them be dropped together.
 */
#include <gtest/gtest.h>

#include "platform/shell/events.h"

namespace {

using quorla::shell::EventTarget;
using quorla::shell::ListenerRegistry;

TEST(EventTarget, ParsesTheThreeKinds) {
  using Json = nlohmann::json;
  EXPECT_EQ(*quorla::shell::parse_event_target(Json{{"kind", "Any"}}), EventTarget::any());
  // A JSON null, as when no target is given, means the same as the kind Any.
  EXPECT_EQ(*quorla::shell::parse_event_target(Json()), EventTarget::any());
  EXPECT_EQ(*quorla::shell::parse_event_target(Json{{"kind", "AnyLabel"}, {"label", "main"}}),
            EventTarget::any_label("main"));
  EXPECT_EQ(*quorla::shell::parse_event_target(Json{{"kind", "Window"}, {"label", "quick-pane"}}),
            EventTarget::window("quick-pane"));
  // Refused in turn: a window without its label, an unknown kind, a bare string in place of an
  // object, and a label without a kind.
  for (const Json& bad : {Json{{"kind", "Window"}}, Json{{"kind", "Planet"}, {"label", "x"}},
                          Json("Any"), Json{{"label", "main"}}}) {
    EXPECT_FALSE(quorla::shell::parse_event_target(bad)) << bad.dump();
  }
}

TEST(EventTarget, ListenersHearUntargetedEventsAndTheirOwnLabel) {
  const EventTarget any = EventTarget::any();
  const EventTarget main_window = EventTarget::window("main");
  const EventTarget main_label = EventTarget::any_label("main");
  const EventTarget pane_window = EventTarget::window("quick-pane");
  struct Case {
    EventTarget listener;
    // Null stands for an event sent without a target.
    const EventTarget* sent;
    bool hears;
  };
  // Apart from the null and Any cases, the label decides and the kind does not: a window listener
  // on main hears an event sent to any_label main, and the reverse, but neither pairing crosses
  // from main to quick-pane. Any works in both directions, so an event sent to Any also reaches a
  // listener bound to one window.
  const Case cases[] = {
      {any, nullptr, true},
      {main_window, nullptr, true},
      {any, &pane_window, true},
      {main_window, &main_window, true},
      {main_label, &main_window, true},
      {main_window, &main_label, true},
      {main_window, &pane_window, false},
      {main_label, &pane_window, false},
      {pane_window, &any, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quorla::shell::listener_hears(c.listener, c.sent), c.hears)
        << c.listener.label << " <- " << (c.sent ? c.sent->label : "(untargeted)");
  }
}

TEST(EventNames, AllowTheNamesThePagesUse) {
  for (const char* good : {"vault-changed", "task-created", "deep-link://new-url", "a_b:c"}) {
    EXPECT_TRUE(quorla::shell::is_valid_event_name(good)) << good;
  }
  for (const char* bad : {"", "with space", "quote\"", "semi;colon"}) {
    EXPECT_FALSE(quorla::shell::is_valid_event_name(bad)) << bad;
  }
}

TEST(ListenerRegistry, DeliversToEveryMatchingListenerInEveryView) {
  ListenerRegistry registry;
  auto a = registry.add("task-created", EventTarget::any(), 1, "page1", 11);
  auto b = registry.add("task-created", EventTarget::any(), 2, "page2", 22);
  registry.add("theme-changed", EventTarget::any(), 2, "page2", 33);
  auto own = registry.add("quorla://focus", EventTarget::window("quick-pane"), 2, "page2", 44);

  auto heard = registry.matching("task-created", nullptr);
  // The size is asserted first because indexing a shorter list would be undefined. Matches come in
  // the order they were added, across views 1 and 2.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].id, a);
  EXPECT_EQ(heard[1].id, b);

  const EventTarget main = EventTarget::window("main");
  // Same event name, but the sole listener is bound to quick-pane, so an event sent to main finds
  // nobody.
  EXPECT_TRUE(registry.matching("quorla://focus", &main).empty());
  const EventTarget pane = EventTarget::window("quick-pane");
  ASSERT_EQ(registry.matching("quorla://focus", &pane).size(), 1u);
  EXPECT_EQ(registry.matching("quorla://focus", &pane)[0].id, own);
}

TEST(ListenerRegistry, AViewRemovesOnlyItsOwnListeners) {
  ListenerRegistry registry;
  auto a = registry.add("x", EventTarget::any(), 1, "p", 1);
  // Name, id and view must all match. The two refused calls must also leave the listener in place,
  // or the third would have nothing to remove.
  EXPECT_FALSE(registry.remove("x", a, 2));
  EXPECT_FALSE(registry.remove("y", a, 1));
  EXPECT_TRUE(registry.remove("x", a, 1));
  EXPECT_EQ(registry.size(), 0u);
}

TEST(ListenerRegistry, AReloadedViewLosesEveryListener) {
  ListenerRegistry registry;
  registry.add("x", EventTarget::any(), 1, "p", 1);
  registry.add("y", EventTarget::any(), 1, "p", 2);
  registry.add("x", EventTarget::any(), 2, "q", 3);
  // Dropping view 1 takes its listeners under both names, while view 2's listener for x has to
  // survive.
  registry.drop_view(1);
  ASSERT_EQ(registry.matching("x", nullptr).size(), 1u);
  EXPECT_EQ(registry.matching("x", nullptr)[0].view, 2u);
  EXPECT_TRUE(registry.matching("y", nullptr).empty());
}

}  // namespace
