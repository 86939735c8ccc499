/*
 * Shows desktop notifications through the session bus from a thread of its own, so the caller
 * never waits for the bus. notify posts the texts to that thread, where they join a queue; advance
 * then connects, asks the server what it supports and sends the queue once both are done. The
 * posted functions and the D-Bus callbacks run on the same thread, so the state they share needs
 * no lock. Destruction posts a stop, which cancels open calls, and the loop ends when the last of
 * them has reported back.
 */
#include "platform/extensions/notifications/dbus_notifier.h"

#include "base/glib.h"

#include <gio/gio.h>

#include <deque>
#include <thread>
#include <utility>

namespace quorla::ext::notifications {
namespace {

constexpr const char* kBusName = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

struct Notification {
  std::string title;
  std::optional<std::string> body;
};

// The error's message; frees the error.
std::string take_message(GError** error) {
  std::string message = *error != nullptr ? (*error)->message : "unknown error";
  g_clear_error(error);
  return message;
}

// The std::string is made before the temporary GCharPtr frees the buffer, both within this one
// statement.
std::string valid_utf8(const std::string& text) {
  return base::GCharPtr(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()))).get();
}

}  // namespace

// Everything below runs on the notifier's thread, except construction and the two posts.
struct DbusNotifier::State {
  enum class Stage { disconnected, connecting, querying, ready };

  std::string app_name;
  FailureSink on_failure;
  // Declared before `loop`, whose initializer uses it.
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  base::GObjectPtr<GCancellable> owned_cancellable{g_cancellable_new()};
  GCancellable* cancellable = owned_cancellable.get();
  std::thread thread;

  // Owned; set from the querying stage on and cleared when the connection is found closed or the
  // server does not answer.
  GDBusConnection* connection = nullptr;
  Stage stage = Stage::disconnected;
  bool server_reads_markup = false;
  std::deque<Notification> pending;
  // An open call holds a raw pointer to this State, so the loop must keep running until the count
  // is back to 0.
  int calls_in_flight = 0;
  bool stopping = false;

  ~State() {
    g_clear_object(&connection);
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void fail(const std::string& description) {
    // Cancelled calls end in errors while stopping, and those are not worth a report. The sink is
    // called on the notifier's thread.
    if (on_failure && !stopping) {
      on_failure(description);
    }
  }

  // May be called from another thread, as attaching a source wakes the context. No destroy
  // function is set, so boxed data is freed only if `function` runs.
  void post(GSourceFunc function, gpointer data) {
    GSource* source = g_idle_source_new();
    g_source_set_callback(source, function, data, nullptr);
    g_source_attach(source, context);
    // The context holds its own reference after the attach.
    g_source_unref(source);
  }

  void enqueue(Notification notification) {
    // Also reached from the destructor's last loop, where the notification is simply thrown away.
    if (stopping) {
      return;
    }
    pending.push_back(std::move(notification));
    advance();
  }

  void advance() {
    // A lost connection is noticed here, when the next notification arrives, and the steps start
    // over.
    if (connection != nullptr && g_dbus_connection_is_closed(connection)) {
      g_clear_object(&connection);
      stage = Stage::disconnected;
    }
    switch (stage) {
      case Stage::disconnected:
        connect();
        return;
      // Nothing to do: the callback of the running step carries on, and on_capabilities calls
      // advance again.
      case Stage::connecting:
      case Stage::querying:
        return;
      case Stage::ready:
        // Sends the whole queue without waiting for replies in between.
        while (!pending.empty()) {
          send(std::move(pending.front()));
          pending.pop_front();
        }
        return;
    }
  }

  // One failure is reported however many notifications were waiting.
  void drop_pending(const std::string& description) {
    pending.clear();
    fail(description);
  }

  // A private connection: the shared one would end the process when the bus goes away.
  void connect() {
    GError* error = nullptr;
    // Blocks, but only the notifier's thread. On failure the stage is still disconnected, so the
    // next notification tries again.
    base::GCharPtr address(
        g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error));
    if (!address) {
      drop_pending("Failed to find the session bus: " + take_message(&error));
      return;
    }
    stage = Stage::connecting;
    ++calls_in_flight;
    g_dbus_connection_new_for_address(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, &State::on_connected, this);
  }

  static void on_connected(GObject*, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<State*>(data);
    // Counted down first, so that finish_if_stopping sees the right number on both ways out.
    --self->calls_in_flight;
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
    if (connection == nullptr) {
      self->stage = Stage::disconnected;
      self->drop_pending("Failed to connect to the session bus: " + take_message(&error));
      self->finish_if_stopping();
      return;
    }
    // Takes over the reference that the finish call returned.
    self->connection = connection;
    self->query_capabilities();
    self->finish_if_stopping();
  }

  void query_capabilities() {
    // A connection may still come through after the stop; no new call may start then, so that the
    // count can reach 0.
    if (stopping) {
      return;
    }
    stage = Stage::querying;
    ++calls_in_flight;
    g_dbus_connection_call(connection, kBusName, kObjectPath, kInterface, "GetCapabilities",
                           nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
                           &State::on_capabilities, this);
  }

  static void on_capabilities(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<State*>(data);
    --self->calls_in_flight;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      // Asked again with the next notification: the server may start later.
      self->stage = Stage::disconnected;
      // The next attempt stores a new connection here, so this reference must be given up first.
      g_clear_object(&self->connection);
      self->drop_pending("Failed to ask the notification server for its capabilities: " +
                         take_message(&error));
      self->finish_if_stopping();
      return;
    }
    GVariantIter* capabilities = nullptr;
    g_variant_get(reply, "(as)", &capabilities);
    const gchar* capability = nullptr;
    // Reset because another server may answer after a reconnect.
    self->server_reads_markup = false;
    // "&s" borrows each string from the reply, so there is nothing to free per round, but the
    // reply must stay alive until the loop ends.
    while (g_variant_iter_loop(capabilities, "&s", &capability)) {
      if (g_strcmp0(capability, "body-markup") == 0) {
        self->server_reads_markup = true;
      }
    }
    g_variant_iter_free(capabilities);
    g_variant_unref(reply);
    // Set before advance, which would otherwise return without sending.
    self->stage = Stage::ready;
    self->advance();
    self->finish_if_stopping();
  }

  void send(Notification notification) {
    if (stopping) {
      return;
    }
    // GVariant texts must be UTF-8; a bad sequence would make the whole call invalid.
    std::string title = valid_utf8(notification.title);
    std::string body = valid_utf8(notification.body.value_or(""));
    // A server that reads markup would take the user's text for tags, so "a & b" goes out as "a
    // &amp; b". Other servers would show the escapes as they are, so they get the plain text.
    if (server_reads_markup) {
      body = base::GCharPtr(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())))
                 .get();
    }
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Replaces no earlier notification (0), names no icon and leaves the display time to the
    // server (-1). g_variant_new uses up both builders, which are empty here.
    GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title.c_str(),
                                         body.c_str(), &actions, &hints, -1);
    ++calls_in_flight;
    g_dbus_connection_call(connection, kBusName, kObjectPath, kInterface, "Notify", parameters,
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, cancellable,
                           &State::on_notified, this);
  }

  static void on_notified(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<State*>(data);
    --self->calls_in_flight;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
    } else if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      self->fail("Failed to show the notification: " + take_message(&error));
    }
    // Frees the error of a cancelled call; take_message has already cleared the others.
    g_clear_error(&error);
    self->finish_if_stopping();
  }

  void stop() {
    // Set before the cancel, so that the errors it causes are not reported.
    stopping = true;
    pending.clear();
    g_cancellable_cancel(cancellable);
    // With no call open, no callback will come to end the loop, so it is done here.
    finish_if_stopping();
  }

  void finish_if_stopping() {
    if (stopping && calls_in_flight == 0) {
      g_main_loop_quit(loop);
    }
  }
};

namespace {

struct Post {
  DbusNotifier::State* state;
  Notification notification;
};

gboolean deliver(gpointer data) {
  // Takes over the box made in notify and frees it on return.
  std::unique_ptr<Post> post(static_cast<Post*>(data));
  post->state->enqueue(std::move(post->notification));
  return G_SOURCE_REMOVE;
}

gboolean stop_loop(gpointer data) {
  static_cast<DbusNotifier::State*>(data)->stop();
  return G_SOURCE_REMOVE;
}

}  // namespace

DbusNotifier::DbusNotifier(std::string app_name, FailureSink on_failure)
    : state_(std::make_unique<State>()) {
  // The state is filled in before the thread starts, so the thread can read it without a lock.
  state_->app_name = std::move(app_name);
  state_->on_failure = std::move(on_failure);
  State* state = state_.get();
  state_->thread = std::thread([state] {
    // GIO delivers the results of asynchronous calls to the context that is the thread's default
    // when they start; without this they would go to the main one.
    g_main_context_push_thread_default(state->context);
    g_main_loop_run(state->loop);
    g_main_context_pop_thread_default(state->context);
  });
}

DbusNotifier::~DbusNotifier() {
  // The stop queues behind notifications posted earlier, so these are still taken up, though their
  // calls may be cancelled.
  state_->post(&stop_loop, state_.get());
  // The thread must be finished before the State it uses is destroyed.
  state_->thread.join();
  // Notifications posted after the stop are still queued as idle sources: free them.
  while (g_main_context_iteration(state_->context, FALSE)) {
  }
}

// Returns at once; a failure is reported later through the sink.
void DbusNotifier::notify(std::string title, std::optional<std::string> body) {
  state_->post(&deliver, base::box(Post{state_.get(), {std::move(title), std::move(body)}}));
}

}  // namespace quorla::ext::notifications
