/*
 * Sends notifications through DbusNotifier to a small server that runs inside the test process and
 * owns the well-known name on the session bus. A call travels from the notifier over the bus to
 * the server's own thread, which records it and then answers as the test chose; the test waits on
 * a condition variable until enough calls are in. Failures gathers what the notifier reports
 * through its sink. In each test the sink's owner is declared before the notifier, so that it
 * outlives it. The bus has to be there already, and the fixture checks for its address.
 */
#include "platform/extensions/notifications/dbus_notifier.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quorla::ext::notifications {
namespace {

// GIO checks incoming calls against this description and itself refuses unknown methods and wrong
// argument types, so on_call sees just these two methods, with the arguments listed here.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/>
      <arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

// One Notify call, copied out of the message so that it outlives it. Of actions and hints only the
// number of entries is kept.
struct Received {
  std::string app_name;
  guint32 replaces_id;
  std::string icon;
  std::string summary;
  std::string body;
  std::size_t actions;
  std::size_t hints;
  gint32 timeout;
};

// Owns org.freedesktop.Notifications on the session bus for its lifetime, on a thread of its
// own, and records every Notify call, which it answers with an id, never, or with an error.
enum class Answer { id, never, error };

// The thread runs a main loop on context_, and the D-Bus work, on_call and shut_down all happen
// there. started_ and received_ are shared with the test's thread and guarded by mutex_.
// owns_name_ needs no lock: it is written before started_ is set under the mutex, and the
// constructor waits for that. held_ is touched on the server's thread alone.
class FakeNotificationServer {
 public:
  FakeNotificationServer(std::vector<std::string> capabilities, Answer answer)
      : capabilities_(std::move(capabilities)), answer_(answer) {
    // Started in the body and not in the initializer list, because run() uses mutex_ and changed_,
    // which are declared after thread_.
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // Returns once the name has been asked for, so a test cannot notify before the server is
    // reachable.
    changed_.wait(lock, [&] { return started_; });
  }

  ~FakeNotificationServer() {
    // Posts shut_down to the server's thread, where held_ and the loop belong. If the loop has not
    // begun yet, the call waits in the context until it does.
    g_main_context_invoke(context_, &FakeNotificationServer::shut_down, this);
    thread_.join();
    // Freed after the join, since the thread uses the context until its end.
    g_main_context_unref(context_);
  }

  bool owns_name() const { return owns_name_; }

  // What arrived once there are n calls, or after ten seconds.
  std::vector<Received> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= n; });
    return received_;
  }

 private:
  void run() {
    // GDBus delivers calls in the context that is the thread's default when the object is
    // registered; without this they would go to the main context, which nobody runs here.
    g_main_context_push_thread_default(context_);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
      // A connection of its own, not the process-wide one from g_bus_get_sync: the server is then
      // a separate peer on the bus, and closing it below disturbs no other user.
      connection_ = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
      g_free(address);
    }
    if (connection_ != nullptr) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {
          &FakeNotificationServer::on_call, nullptr, nullptr, {}};
      // Registered before the name is requested, so whoever finds the name also finds the object.
      g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications",
                                        node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // Flag 4 tells the bus not to queue the request if the name is taken. A reply of 1 means
      // primary owner; any other leaves owns_name_ false.
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.Notifications", 4u),
          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply != nullptr) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owns_name_ = result == 1;
        g_variant_unref(reply);
      }
    }
    g_clear_error(&error);
    {
      std::lock_guard lock(mutex_);
      // Set even when connecting failed, or the constructor would wait forever; tests tell the two
      // apart with owns_name().
      started_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    if (connection_ != nullptr) {
      // The bus drops a name when its owner disconnects, which frees it for the next test's
      // server.
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
  }

  // Runs on the server's thread. Answering a held invocation also gives up the reference to it, so
  // each gets an error before the loop ends.
  static gboolean shut_down(gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    for (GDBusMethodInvocation* held : self->held_) {
      g_dbus_method_invocation_return_dbus_error(held, "org.example.Shutdown", "server ends");
    }
    self->held_.clear();
    g_main_loop_quit(self->loop_);
    return G_SOURCE_REMOVE;
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                      const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                      gpointer data) {
    auto* self = static_cast<FakeNotificationServer*>(data);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& capability : self->capabilities_) {
        g_variant_builder_add(&list, "s", capability.c_str());
      }
      // g_variant_new takes over the builder's contents, so there is nothing to clear afterwards.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
      return;
    }
    const gchar *app_name, *icon, *summary, *body;
    guint32 replaces_id;
    gint32 timeout;
    GVariant *actions, *hints;
    // "&s" borrows strings from parameters, which Received then copies; "@" hands out new
    // references, which are released below.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces_id, &icon, &summary,
                  &body, &actions, &hints, &timeout);
    Received received{app_name,
                      replaces_id,
                      icon,
                      summary,
                      body,
                      g_variant_n_children(actions),
                      g_variant_n_children(hints),
                      timeout};
    g_variant_unref(actions);
    g_variant_unref(hints);
    {
      std::lock_guard lock(self->mutex_);
      // Recorded before the answer is chosen, so wait_for also sees calls that get an error or no
      // reply.
      self->received_.push_back(received);
    }
    self->changed_.notify_all();
    switch (self->answer_) {
      case Answer::id:
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
        break;
      case Answer::never:
        // Left unanswered until shut_down, so the caller's request stays in flight for as long as
        // the server lives.
        self->held_.push_back(invocation);
        break;
      case Answer::error:
        g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Refused", "too many");
        break;
    }
  }

  std::vector<std::string> capabilities_;
  Answer answer_;
  GMainContext* context_ = g_main_context_new();
  // Uses context_, so it must stay declared after it.
  GMainLoop* loop_ = g_main_loop_new(context_, FALSE);
  GDBusConnection* connection_ = nullptr;
  std::vector<GDBusMethodInvocation*> held_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool owns_name_ = false;
  std::vector<Received> received_;
};

// Collects failure descriptions under a lock, as the sink may be called from another thread than
// the test's. The sink keeps a pointer to this object, which must therefore outlive the notifier.
class Failures {
 public:
  DbusNotifier::FailureSink sink() {
    return [this](const std::string& description) {
      std::lock_guard lock(mutex_);
      descriptions_.push_back(description);
      changed_.notify_all();
    };
  }
  // Gives up after ten seconds and returns what there is, so callers check the size; now() serves
  // where nothing is expected.
  std::vector<std::string> wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return descriptions_.size() >= n; });
    return descriptions_;
  }
  std::vector<std::string> now() {
    std::lock_guard lock(mutex_);
    return descriptions_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> descriptions_;
};

class DbusNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running.
    ASSERT_NE(g_getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr)
        << "run this test under dbus-run-session";
  }
};

TEST_F(DbusNotifierTest, SendsTitleAndEscapedBodyToAServerThatReadsMarkup) {
  FakeNotificationServer server({"body", "body-markup"}, Answer::id);
  ASSERT_TRUE(server.owns_name());
  Failures failures;
  {
    // The inner scope destroys the notifier first, so failures reported up to its end are counted
    // in the check after it.
    DbusNotifier notifier("Quorla Desktop", failures.sink());
    notifier.notify("Tasks <moved> & done", std::string("3 tasks & <b>2</b> \"projects\""));
    notifier.notify("", std::nullopt);
    auto received = server.wait_for(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].app_name, "Quorla Desktop");
    EXPECT_EQ(received[0].replaces_id, 0u);
    EXPECT_EQ(received[0].icon, "");
    EXPECT_EQ(received[0].summary, "Tasks <moved> & done") << "the title is plain text";
    EXPECT_EQ(received[0].body, "3 tasks &amp; &lt;b&gt;2&lt;/b&gt; &quot;projects&quot;");
    EXPECT_EQ(received[0].actions, 0u);
    EXPECT_EQ(received[0].hints, 0u);
    // -1 leaves the display time to the server, and a replaces_id of 0 asks for a new
    // notification.
    EXPECT_EQ(received[0].timeout, -1);
    EXPECT_EQ(received[1].summary, "") << "an empty title stays empty";
    EXPECT_EQ(received[1].body, "");
  }
  EXPECT_TRUE(failures.now().empty()) << failures.now().front();
}

TEST_F(DbusNotifierTest, LeavesTheBodyAsItIsForAServerWithoutMarkup) {
  FakeNotificationServer server({"body"}, Answer::id);
  ASSERT_TRUE(server.owns_name());
  // The sink may be left out.
  DbusNotifier notifier("Quorla Desktop");
  notifier.notify("Saved", std::string("a & b <i>"));
  auto received = server.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  // No "body-markup" among the capabilities: escaping here would show the user "a &amp; b".
  EXPECT_EQ(received[0].body, "a & b <i>");
}

TEST_F(DbusNotifierTest, DoesNotWaitForTheServersAnswer) {
  // The server answers nothing: a notifier that waited for each reply would send only one.
  FakeNotificationServer server({"body"}, Answer::never);
  ASSERT_TRUE(server.owns_name());
  Failures failures;
  {
    DbusNotifier notifier("Quorla Desktop", failures.sink());
    for (int i = 0; i < 3; ++i) {
      notifier.notify("n" + std::to_string(i), std::nullopt);
    }
    auto received = server.wait_for(3);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2].summary, "n2");
  }  // destroying the notifier with three calls in flight must not hang or report them
  EXPECT_TRUE(failures.now().empty()) << failures.now().front();
}

TEST_F(DbusNotifierTest, ReportsAMissingServerAndRecoversWhenOneAppears) {
  Failures failures;
  DbusNotifier notifier("Quorla Desktop", failures.sink());
  // Asking for capabilities comes before Notify, so with no server it is that step which fails and
  // is named in the report.
  notifier.notify("nobody listens", std::nullopt);
  auto reported = failures.wait_for(1);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_TRUE(
      reported[0].starts_with("Failed to ask the notification server for its capabilities: "))
      << reported[0];

  FakeNotificationServer server({"body"}, Answer::id);
  ASSERT_TRUE(server.owns_name());
  // The same notifier is used again: the failed question must not be remembered as an answer.
  notifier.notify("now someone does", std::nullopt);
  auto received = server.wait_for(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].summary, "now someone does");
}

TEST_F(DbusNotifierTest, ReportsACallTheServerRefuses) {
  FakeNotificationServer server({"body"}, Answer::error);
  ASSERT_TRUE(server.owns_name());
  Failures failures;
  DbusNotifier notifier("Quorla Desktop", failures.sink());
  notifier.notify("refused", std::nullopt);
  auto reported = failures.wait_for(1);
  ASSERT_EQ(reported.size(), 1u);
  // GIO puts "GDBus.Error:" and the error's name before the message; both parts come from
  // Answer::error in on_call.
  EXPECT_EQ(reported[0],
            "Failed to show the notification: GDBus.Error:org.example.Refused: too many");
}

TEST_F(DbusNotifierTest, AcceptsNotificationsFromManyThreadsAtOnce) {
  FakeNotificationServer server({"body"}, Answer::id);
  ASSERT_TRUE(server.owns_name());
  DbusNotifier notifier("Quorla Desktop");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is copied because the loop goes on changing it; notifier is shared by reference and
    // outlives the joined threads.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        notifier.notify("t" + std::to_string(t), std::to_string(i));
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  // 4 threads with 5 notifications each; the order in which they arrive is not fixed and so not
  // checked.
  EXPECT_EQ(server.wait_for(20).size(), 20u);
}

}  // namespace
}  // namespace quorla::ext::notifications
