/*
 * Watches directories through inotify and tells the sink when someone else changes a Markdown
 * file. A reader thread waits on the inotify and stop descriptors, turns raw events into paths and
 * puts them in the Debouncer; a deliverer thread wakes every tick, takes what is due and calls the
 * handler. The two share the Debouncer, the stop flag and the directory map under one mutex, which
 * is released while the handler runs. start_vault_watcher creates the notifier, with its threads
 * running, before it adds the watches.
 */
#include "src/vault/watcher.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "base/errno_text.h"
#include "base/fd.h"
#include "base/log.h"
#include "base/utf8.h"
#include "src/vault/markdown_name.h"

namespace quorla::vault {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

// Everything a change of a directory entry can cause; no IN_OPEN, IN_ACCESS or
// IN_CLOSE_NOWRITE, which the vault's own reads would trigger.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB |
                                     IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                     IN_MOVE_SELF | IN_ONLYDIR;

using base::errno_text;

// The first matching test decides, so the order ranks the kinds: a mask with both IN_CREATE and
// IN_ATTRIB would count as create.
WatchEventKind kind_of(std::uint32_t mask) {
  if (mask & IN_CREATE)
    return WatchEventKind::create;
  if (mask & (IN_DELETE | IN_DELETE_SELF))
    return WatchEventKind::remove;
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF))
    return WatchEventKind::rename;
  if (mask & (IN_MODIFY | IN_CLOSE_WRITE))
    return WatchEventKind::modify;
  if (mask & IN_ATTRIB)
    return WatchEventKind::metadata;
  return WatchEventKind::other;
}

}  // namespace

void Debouncer::add_event(WatchEventKind kind, std::string path, WatchClock::time_point now) {
  // Only the kind is replaced; first_seen stays, so steady writes cannot postpone a path forever.
  // With a 100 ms timeout, a path seen at 0 ms as create and at 90 ms as modify is due at 100 ms
  // as modify.
  if (auto found = by_path_.find(path); found != by_path_.end()) {
    pending_[found->second].kind = kind;
    return;
  }
  // The map copies the path before the next line moves it, and the size before the push is the
  // index the new entry will have.
  by_path_.emplace(path, pending_.size());
  pending_.push_back(Pending{kind, std::move(path), now});
}

void Debouncer::add_error(std::string message) {
  errors_.push_back(std::move(message));
}

std::vector<WatchBatch> Debouncer::take_due(WatchClock::time_point now) {
  std::vector<WatchBatch> batches;
  if (!errors_.empty()) {
    batches.push_back(WatchBatch{{}, std::move(errors_)});
    // A moved-from vector has no guaranteed content, so it is emptied explicitly. Errors do not
    // wait for the timeout.
    errors_.clear();
  }
  // When nothing is due, the pending list and its index are left untouched, which spares most
  // ticks the rebuild below.
  const bool any_due = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& entry) {
    return now - entry.first_seen >= timeout_;
  });
  if (!any_due)
    return batches;
  WatchBatch due;
  std::vector<Pending> kept;
  for (Pending& entry : pending_) {
    if (now - entry.first_seen >= timeout_) {
      due.events.push_back(WatchEvent{entry.kind, {std::move(entry.path)}});
    } else {
      kept.push_back(std::move(entry));
    }
  }
  pending_ = std::move(kept);
  // Taking entries out shifts the rest, so the old indexes are void. With a, b and c pending and
  // only a due, b moves from 1 to 0 and c from 2 to 1.
  by_path_.clear();
  for (std::size_t i = 0; i < pending_.size(); ++i)
    by_path_.emplace(pending_[i].path, i);
  batches.push_back(std::move(due));
  return batches;
}

struct DebouncedNotifier::Impl {
  Impl(WatchClock::duration timeout, WatchClock::duration tick, Handler handler)
      : tick(tick), handler(std::move(handler)), debouncer(timeout) {}

  ~Impl() {
    {
      // Setting the flag under the mutex keeps the deliverer from testing it, missing the
      // notification and then sleeping for another tick.
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
    // A nonzero eventfd counter makes the descriptor readable, which ends the reader's endless
    // poll. The descriptor is empty if create failed before opening it.
    if (stop_fd) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(stop_fd.get(), &one, sizeof one);
    }
    // A thread that was never started is not joinable, so a partly built object can be destroyed
    // too.
    if (reader.joinable())
      reader.join();
    if (deliverer.joinable())
      deliverer.join();
    // The descriptors close after the threads that read them have ended.
  }

  void read_loop() {
    // Aligned because the bytes are read in place as inotify_event records.
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = {{inotify_fd.get(), POLLIN, 0}, {stop_fd.get(), POLLIN, 0}};
    while (true) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        report_error("Failed to wait for file-system events: " + errno_text(errno));
        return;
      }
      // Tested before the events are read, so a stop wins over events still waiting in the queue.
      if (fds[1].revents != 0)
        return;
      const ssize_t length = ::read(inotify_fd.get(), buffer, sizeof buffer);
      if (length < 0) {
        if (errno == EINTR || errno == EAGAIN)
          continue;
        report_error("Failed to read file-system events: " + errno_text(errno));
        return;
      }
      // All records of one read share a timestamp and are added under one lock.
      const auto now = WatchClock::now();
      std::lock_guard lock(mutex);
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        // Records vary in length: the fixed part plus len bytes for the padded name. A 16-byte
        // header with a len of 16 moves the offset by 32.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        take_event(*event, now);
      }
    }
  }

  // Called with the mutex held.
  void take_event(const inotify_event& event, WatchClock::time_point now) {
    // An overflow record belongs to no watch, so it has to be handled before the directory lookup
    // would discard it.
    if (event.mask & IN_Q_OVERFLOW) {
      debouncer.add_error("Too many file-system events at once; some were lost");
      return;
    }
    const auto found = directories.find(event.wd);
    if (found == directories.end())
      return;
    const std::string directory = found->second;
    // The kernel sends this once a watch is gone; its descriptor must no longer lead to a
    // directory.
    if (event.mask & IN_IGNORED) {
      directories.erase(found);
      return;
    }
    // Losing the directory itself is recorded as an error and then also added below as an event on
    // the directory's path.
    if (event.mask & IN_DELETE_SELF) {
      debouncer.add_error("Watched directory was removed: " + directory);
    } else if (event.mask & IN_MOVE_SELF) {
      debouncer.add_error("Watched directory was moved: " + directory);
    }
    std::string path = directory;
    // Events about the watched directory itself carry no name and keep the plain directory path. A
    // name is padded with zero bytes, hence strnlen.
    if (event.len > 0) {
      if (!path.ends_with('/'))
        path += '/';
      path += base::utf8_lossy(std::string_view(event.name, ::strnlen(event.name, event.len)));
    }
    debouncer.add_event(kind_of(event.mask), std::move(path), now);
  }

  void report_error(std::string message) {
    std::lock_guard lock(mutex);
    debouncer.add_error(std::move(message));
  }

  void deliver_loop() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      // The predicate makes a spurious wake continue waiting, so the wait ends on the tick or on a
      // stop.
      wake.wait_for(lock, tick, [this] { return stopping; });
      if (stopping)
        return;
      std::vector<WatchBatch> batches = debouncer.take_due(WatchClock::now());
      if (batches.empty())
        continue;
      // The handler may take long; without the unlock the reader could not add events meanwhile.
      // The batches are already local, so later events do not alter them.
      lock.unlock();
      for (const WatchBatch& batch : batches)
        handler(batch);
      lock.lock();
    }
  }

  WatchClock::duration tick;
  Handler handler;
  // Both descriptors are set in create before the threads start and are not replaced afterwards,
  // so reading them takes no lock.
  base::UniqueFd inotify_fd;
  base::UniqueFd stop_fd;
  std::mutex mutex;  // guards everything below
  std::condition_variable wake;
  bool stopping = false;
  Debouncer debouncer;
  std::unordered_map<int, std::string> directories;  // watch descriptor to directory text
  std::thread reader;
  std::thread deliverer;
};

DebouncedNotifier::DebouncedNotifier(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DebouncedNotifier::~DebouncedNotifier() = default;

std::expected<std::unique_ptr<DebouncedNotifier>, std::string> DebouncedNotifier::create(
    WatchClock::duration timeout, WatchClock::duration tick, Handler handler) {
  auto impl = std::make_unique<Impl>(timeout, tick, std::move(handler));
  impl->inotify_fd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!impl->inotify_fd)
    return std::unexpected(errno_text(errno));
  impl->stop_fd.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!impl->stop_fd)
    return std::unexpected(errno_text(errno));
  try {
    impl->reader = std::thread([raw = impl.get()] { raw->read_loop(); });
    impl->deliverer = std::thread([raw = impl.get()] { raw->deliver_loop(); });
  } catch (const std::system_error& error) {
    // If the second thread cannot start, dropping impl here stops and joins the first.
    return std::unexpected(error.code().message());
  }
  return std::unique_ptr<DebouncedNotifier>(new DebouncedNotifier(std::move(impl)));
}

std::expected<void, std::string> DebouncedNotifier::watch(const std::string& directory) {
  // Held across the system call so that the reader cannot look up the new descriptor before it is
  // in the map.
  std::lock_guard lock(impl_->mutex);
  const int wd = ::inotify_add_watch(impl_->inotify_fd.get(), directory.c_str(), kWatchMask);
  if (wd < 0)
    return std::unexpected(errno_text(errno));
  // inotify gives the same descriptor for a directory already watched; the first text given for it
  // is then kept.
  impl_->directories.try_emplace(wd, directory);
  return {};
}

std::expected<VaultWatcher, VaultError> start_vault_watcher(const std::string& tasks_dir,
                                                            const std::string& projects_dir,
                                                            const std::string& areas_dir,
                                                            std::shared_ptr<OwnWrites> own_writes,
                                                            std::shared_ptr<EventSink> sink) {
  WatcherContext context{std::move(sink), std::move(own_writes)};
  auto notifier = DebouncedNotifier::create(
      kDebounceTimeout, kDebounceTick, [context = std::move(context)](const WatchBatch& batch) {
        handle_watcher_events(context, batch);
      });
  if (!notifier) {
    return std::unexpected(
        VaultError::WatcherError{"Failed to create file watcher: " + notifier.error()});
  }
  for (const std::string* directory : {&tasks_dir, &projects_dir, &areas_dir}) {
    if (auto watched = (*notifier)->watch(*directory); !watched) {
      // Returning destroys the notifier, which joins its threads and closes the watches added so
      // far.
      return std::unexpected(VaultError::WatcherError{
          fmt::format("Failed to watch directory {}: {}", *directory, watched.error())});
    }
    log::debug(kTarget, "Watching directory: {}", *directory);
  }
  return VaultWatcher(std::move(*notifier));
}

void handle_watcher_events(const WatcherContext& context, const WatchBatch& batch) {
  if (!batch.errors.empty()) {
    for (const std::string& error : batch.errors) {
      log::warn(kTarget, "File watcher error: {}", error);
    }
    return;
  }
  // Separates a batch of echoes, which is logged at the end, from one without Markdown files,
  // which passes silently.
  bool any_markdown = false;
  for (const WatchEvent& event : batch.events) {
    for (const std::string& path : event.paths) {
      if (!has_markdown_extension(path))
        continue;
      any_markdown = true;
      if (context.own_writes->is_echo(path))
        continue;
      log::debug(kTarget, "Vault files changed, emitting vault-changed event");
      if (auto emitted = context.sink->emit("vault-changed", nullptr); !emitted) {
        log::error(kTarget, "Failed to emit vault-changed event: {}", emitted.error());
      }
      // One event covers the whole batch, so the remaining paths are not checked, even if the emit
      // failed.
      return;
    }
  }
  if (any_markdown)
    log::debug(kTarget, "Ignoring file event (our own write)");
}

}  // namespace quorla::vault
