/*
 * Passes a title and optional body to the given notifier between two log lines. The title is
 * logged but the body is not, and the returned result never holds an error.
 */
#include "src/commands/notifications.h"

#include "base/log.h"

namespace quorla::commands {

std::expected<void, std::string> send_native_notification(Notifier& notifier,
                                                          const std::string& title,
                                                          const std::optional<std::string>& body) {
  log::info(kNotificationsLogTarget, "Sending native notification: {}", title);
  notifier.show(title, body);
  log::info(kNotificationsLogTarget, "Native notification sent successfully");
  return {};
}

}  // namespace quorla::commands
