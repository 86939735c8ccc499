/*
 * Checks that a notification request passes its title and optional body to the notifier unchanged
 * and logs two info lines for each request.
 */
#include "src/commands/notifications.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/log.h"

namespace quorla::commands {
namespace {

using log::Level;

class RecordingNotifier : public Notifier {
 public:
  struct Shown {
    std::string title;
    std::optional<std::string> body;
    // Lets the test compare the whole list of calls at once, so an extra, missing or reordered
    // call fails.
    bool operator==(const Shown&) const = default;
  };
  void show(const std::string& title, const std::optional<std::string>& body) override {
    shown.push_back({title, body});
  }
  std::vector<Shown> shown;
};

TEST(NativeNotification, HandsTitleAndBodyToTheNotifierAndLogsBothLines) {
  constexpr const char* kTarget = "quorla_desktop_lib::commands::notifications";
  log::Capture capture;
  RecordingNotifier notifier;
  // The tags in the body must arrive as written: nothing is escaped or stripped on the way.
  EXPECT_TRUE(send_native_notification(notifier, "Saved", "3 tasks <b>moved</b>").has_value());
  // An absent body has to stay absent and not become an empty string. An empty title is accepted
  // as well.
  EXPECT_TRUE(send_native_notification(notifier, "", std::nullopt).has_value());
  EXPECT_EQ(notifier.shown, (std::vector<RecordingNotifier::Shown>{
                                {"Saved", "3 tasks <b>moved</b>"},
                                {"", std::nullopt},
                            }));
  // The title appears in the log but the body doesn't. The full list is compared, so a further
  // line would fail the test.
  EXPECT_EQ(capture.records(), (std::vector<log::Record>{
                                   {Level::info, kTarget, "Sending native notification: Saved"},
                                   {Level::info, kTarget, "Native notification sent successfully"},
                                   {Level::info, kTarget, "Sending native notification: "},
                                   {Level::info, kTarget, "Native notification sent successfully"},
                               }));
}

}  // namespace
}  // namespace quorla::commands
