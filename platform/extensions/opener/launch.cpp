/*
 * Starts default applications and the file manager through GIO's asynchronous calls. The caller's
 * Done travels as the user-data pointer, alone or inside a RevealRequest, and the completion
 * callback takes it back into a unique_ptr, so it is freed on every path. Paths become file URIs
 * first, and a path that cannot be converted is reported at once, before any launch. Revealing
 * asks the file manager over D-Bus and falls back to opening the containing folders through the
 * same URI launch.
 */
#include "platform/extensions/opener/launch.h"

#include "base/glib.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>
#include <set>

namespace quorla::ext::opener {
namespace {

// Takes ownership of `error` and frees it, so the caller must not use the pointer afterwards. A
// null error gives a generic text.
std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

std::expected<std::string, std::string> file_uri(const std::string& path) {
  GError* error = nullptr;
  base::GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, &error));
  if (!uri) {
    return std::unexpected(take_message(error));
  }
  return std::string(uri.get());
}

void launched(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    (*done)(std::unexpected(take_message(error)));
    return;
  }
  (*done)({});
}

// Opens the folders one after the other; the first failure ends it.
void open_folders(std::vector<std::string> uris, Done done) {
  // Each round takes the first URI off the list and continues from that launch's callback, so an
  // empty list means that every folder was opened.
  if (uris.empty()) {
    done({});
    return;
  }
  std::string first = uris.front();
  uris.erase(uris.begin());
  open_uri(first, [uris = std::move(uris), done = std::move(done)](auto result) mutable {
    if (!result) {
      done(result);
      return;
    }
    open_folders(std::move(uris), std::move(done));
  });
}

// What the D-Bus callback needs: the folders for the fallback and the caller's callback.
struct RevealRequest {
  std::vector<std::string> folder_uris;
  Done done;
};

void shown(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<RevealRequest> request(static_cast<RevealRequest*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply != nullptr) {
    g_variant_unref(reply);
    request->done({});
    return;
  }
  // Any failed call leads here, a timeout as well as a missing file manager. The error is dropped,
  // since the outcome of the fallback is what the caller gets.
  g_clear_error(&error);
  open_folders(std::move(request->folder_uris), std::move(request->done));
}

}  // namespace

void open_uri(const std::string& uri, Done done) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, &launched,
                                          base::box(std::move(done)));
}

void open_path(const std::string& path, Done done) {
  auto uri = file_uri(path);
  if (!uri) {
    done(std::unexpected(uri.error()));
    return;
  }
  open_uri(*uri, std::move(done));
}

void reveal_items(const std::vector<std::string>& paths, Done done) {
  if (paths.empty()) {
    done(std::unexpected(std::string("No item to reveal")));
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  auto request = std::make_unique<RevealRequest>();
  std::set<std::string> folders;
  for (const std::string& path : paths) {
    if (path.empty() || path.front() != '/') {
      // The builder holds memory until it is ended or cleared, so each early return has to clear
      // it.
      g_variant_builder_clear(&uris);
      done(std::unexpected("Not an absolute path: " + path));
      return;
    }
    auto item = file_uri(path);
    auto folder = file_uri(std::filesystem::path(path).parent_path().string());
    if (!item || !folder) {
      g_variant_builder_clear(&uris);
      done(std::unexpected(!item ? item.error() : folder.error()));
      return;
    }
    g_variant_builder_add(&uris, "s", item->c_str());
    // Folders are kept once, in the order first seen: /a/x, /a/y and /b/z give the folders /a and
    // /b.
    if (folders.insert(*folder).second) {
      request->folder_uris.push_back(*folder);
    }
  }
  // Consumes the builder and returns a floating reference, which the D-Bus call below takes over.
  GVariant* parameters = g_variant_new("(ass)", &uris, "");
  GError* error = nullptr;
  base::GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  if (!bus) {
    g_clear_error(&error);
    // Without a call to consume the floating reference, it is sunk and released here; otherwise it
    // would leak.
    g_variant_unref(g_variant_ref_sink(parameters));
    open_folders(std::move(request->folder_uris), std::move(done));
    return;
  }
  // `done` moves into the request only now, because the path without a bus still needs it. From
  // release() on, shown() owns the request.
  request->done = std::move(done);
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &shown, request.release());
}

}  // namespace quorla::ext::opener
