// Native notifications: a title and an optional body handed to the desktop's notification
// service through a Notifier, which returns at once without waiting for the service.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace quorla::commands {

inline constexpr const char* kNotificationsLogTarget =
    "quorla_desktop_lib::commands::notifications";

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Must be callable from any thread and must not block on the service.
  virtual void show(const std::string& title, const std::optional<std::string>& body) = 0;
};

// Command: shows the notification. The desktop gives it no failure of its own; the error side
// is kept for callers that encode it.
std::expected<void, std::string> send_native_notification(Notifier& notifier,
                                                          const std::string& title,
                                                          const std::optional<std::string>& body);

}  // namespace quorla::commands
