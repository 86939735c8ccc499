// Desktop notifications through org.freedesktop.Notifications on the session bus.
// notify() may be called from any thread and returns at once: a private thread with its own
// GLib main context opens a private bus connection, asks the server once for its capabilities
// and sends each Notify call asynchronously. The body is markup-escaped when the server says
// that it reads markup ("body-markup"); the title never is, since servers show it as plain text.
// The header names no GLib type, so that callers without GIO can hold a notifier.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quorla::ext::notifications {

class DbusNotifier {
 public:
  // Receives a description of each failure (no bus, no server, a refused call); it runs on the
  // notifier's thread. Whether the server displays a notification is never reported.
  using FailureSink = std::function<void(const std::string&)>;

  explicit DbusNotifier(std::string app_name, FailureSink on_failure = {});
  // Cancels the calls in flight and waits for the thread to end.
  ~DbusNotifier();
  DbusNotifier(const DbusNotifier&) = delete;
  DbusNotifier& operator=(const DbusNotifier&) = delete;

  // Shows a notification with this title and, if given, this body; nothing else is set.
  void notify(std::string title, std::optional<std::string> body);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace quorla::ext::notifications
