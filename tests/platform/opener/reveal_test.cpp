// Revealing items asks the file manager over D-Bus (org.freedesktop.FileManager1.ShowItems),
// here a stand-in that owns the name on a private session bus and records what it was asked.
#include <gtest/gtest.h>

#include <gio/gio.h>

#include <string>
#include <vector>

#include "platform/extensions/opener/launch.h"

namespace quorla::ext::opener {
namespace {

constexpr const char* kInterface = R"(
<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Needs no lock: on_call fills it from the default main context, which reveal() runs on the test's
// own thread.
struct FileManager {
  std::vector<std::string> shown;
  std::string startup_id;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* manager = static_cast<FileManager*>(data);
  if (g_strcmp0(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const char* startup = nullptr;
    // "as" allocates an iterator, freed below, while "&s" borrows the strings from parameters;
    // both fields keep copies.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    for (const char* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);) {
      manager->shown.emplace_back(uri);
    }
    g_variant_iter_free(uris);
    manager->startup_id = startup;
  }
  // ShowItems has no out arguments, so a null value is the whole reply. It still has to be sent,
  // or the caller would go on waiting.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

std::expected<void, std::string> reveal(const std::vector<std::string>& paths) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  std::optional<std::expected<void, std::string>> result;
  reveal_items(paths, [&](std::expected<void, std::string> r) {
    result = r;
    g_main_loop_quit(loop);
  });
  if (!result) {
    g_main_loop_run(loop);
  }
  g_main_loop_unref(loop);
  return *result;
}

TEST(Reveal, AsksTheFileManagerToShowTheItems) {
  GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  // Sets the session bus address for this process, so it must come before the first
  // g_bus_get_sync.
  g_test_dbus_up(bus);

  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(connection, nullptr) << error->message;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  FileManager manager;
  GDBusInterfaceVTable vtable{&on_call, nullptr, nullptr, {}};
  guint object =
      g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                        info->interfaces[0], &vtable, &manager, nullptr, &error);
  ASSERT_NE(object, 0u) << error->message;
  // The name is requested after the object is registered, so a call that finds the name also finds
  // the object.
  GVariant* owned = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  ASSERT_NE(owned, nullptr) << error->message;
  g_variant_unref(owned);

  // Neither file exists: the paths are only turned into URIs. The space becomes %20, # becomes %23
  // and ? becomes %3F; left as they are, the last two would begin a fragment and a query.
  auto revealed = reveal({"/home/u/Tasks/buy milk.md", "/home/u/Tasks/a#b?.md"});
  ASSERT_TRUE(revealed) << revealed.error();
  EXPECT_EQ(manager.shown, (std::vector<std::string>{"file:///home/u/Tasks/buy%20milk.md",
                                                     "file:///home/u/Tasks/a%23b%3F.md"}));
  EXPECT_EQ(manager.startup_id, "");

  // One relative path refuses the whole call, the valid path beside it included, so shown still
  // has two entries at the end.
  auto relative = reveal({"/home/u/a.md", "Tasks/b.md"});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "Not an absolute path: Tasks/b.md");
  auto none = reveal({});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No item to reveal");
  EXPECT_EQ(manager.shown.size(), 2u);

  g_dbus_connection_unregister_object(connection, object);
  g_dbus_node_info_unref(info);
  g_object_unref(connection);
  // Stopping the bus waits for the shared connection to be gone, so the reference to it is dropped
  // first.
  g_test_dbus_down(bus);
  g_object_unref(bus);
}

}  // namespace
}  // namespace quorla::ext::opener
