// The vault's file watcher: inotify watches of the three vault directories (not recursive), a
// debouncer that hands raw events over in batches once they are at least 100 ms old, and the
// handler that turns a batch naming a Markdown file changed by someone else into one
// "vault-changed" event.
//
// The watcher never touches the cache; it only reports. It reads a vault file only to tell
// whether it still holds what this process wrote there. Its two threads (inotify reader,
// debouncer) stop when the handle is dropped.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/vault/error.h"
#include "src/vault/own_writes.h"

namespace quorla::vault {

// How the vault reaches the windows. The shell implements it; it must not wait for the main
// thread, since the watcher calls it from its own thread.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Emits `event` with `payload` to every window, or answers the reason it could not.
  virtual std::expected<void, std::string> emit(std::string_view event,
                                                const nlohmann::json& payload) = 0;
};

enum class WatchEventKind { create, modify, metadata, remove, rename, other };

struct WatchEvent {
  WatchEventKind kind;
  std::vector<std::string> paths;
  bool operator==(const WatchEvent&) const = default;
};

// What one handler call receives: events or errors, never both.
struct WatchBatch {
  std::vector<WatchEvent> events;
  std::vector<std::string> errors;
  bool operator==(const WatchBatch&) const = default;
};

using WatchClock = std::chrono::steady_clock;

inline constexpr std::chrono::milliseconds kDebounceTimeout{100};
inline constexpr std::chrono::milliseconds kDebounceTick{25};

// Gathers raw events per path and releases each once its first raw event is at least `timeout`
// old; later raw events of a path that is still pending merge into it (the last kind wins).
// Not thread-safe: the notifier guards it. Time is passed in, so tests drive it with a fake clock.
class Debouncer {
 public:
  explicit Debouncer(WatchClock::duration timeout) : timeout_(timeout) {}

  void add_event(WatchEventKind kind, std::string path, WatchClock::time_point now);
  void add_error(std::string message);

  // The batches due at `now`: the pending errors as one batch, then the due events in the order
  // their paths first arrived, as another. Empty batches are left out.
  std::vector<WatchBatch> take_due(WatchClock::time_point now);

 private:
  struct Pending {
    WatchEventKind kind;
    std::string path;
    WatchClock::time_point first_seen;
  };

  WatchClock::duration timeout_;
  std::vector<Pending> pending_;                // in order of first arrival
  std::map<std::string, std::size_t> by_path_;  // index into pending_
  std::vector<std::string> errors_;
};

// A debounced inotify notifier: one thread reads inotify, one delivers due batches every tick.
// Batches reach the handler one at a time, in order. Dropping it stops both threads; a batch
// being delivered at that moment finishes first.
class DebouncedNotifier {
 public:
  using Handler = std::function<void(const WatchBatch&)>;

  static std::expected<std::unique_ptr<DebouncedNotifier>, std::string> create(
      WatchClock::duration timeout, WatchClock::duration tick, Handler handler);

  // Watches one directory, not recursively: events of the directory itself and of the entries
  // directly in it. Only events a change can cause are asked for, never open, access or a close
  // without writing, so that readers of the vault do not report themselves.
  std::expected<void, std::string> watch(const std::string& directory);

  ~DebouncedNotifier();
  DebouncedNotifier(const DebouncedNotifier&) = delete;
  DebouncedNotifier& operator=(const DebouncedNotifier&) = delete;

  struct Impl;

 private:
  explicit DebouncedNotifier(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// What the handler works with, fixed when the watcher starts.
struct WatcherContext {
  std::shared_ptr<EventSink> sink;
  std::shared_ptr<OwnWrites> own_writes;
};

// Logs an error batch; for an event batch, emits "vault-changed" (payload null) once if any path
// with the Markdown extension is not the echo of this process's own write (OwnWrites::is_echo,
// which waits for a write of the path in progress). A batch of echoes only is left unreported.
void handle_watcher_events(const WatcherContext& context, const WatchBatch& batch);

// The running watcher of the vault's three directories. Dropping it stops the watching.
class VaultWatcher {
 public:
  explicit VaultWatcher(std::unique_ptr<DebouncedNotifier> notifier)
      : notifier_(std::move(notifier)) {}

 private:
  std::unique_ptr<DebouncedNotifier> notifier_;
};

// Watches the directories in this order with a 100 ms debounce; batches go to
// handle_watcher_events. WatcherError "Failed to create file watcher: ..." or "Failed to watch
// directory <dir>: ...", in which case nothing keeps running.
std::expected<VaultWatcher, VaultError> start_vault_watcher(const std::string& tasks_dir,
                                                            const std::string& projects_dir,
                                                            const std::string& areas_dir,
                                                            std::shared_ptr<OwnWrites> own_writes,
                                                            std::shared_ptr<EventSink> sink);

}  // namespace quorla::vault
