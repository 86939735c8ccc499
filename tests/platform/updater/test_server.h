// A local HTTPS server on 127.0.0.1 for the updater's tests: a test CA and a server certificate
// made at test time with openssl, served by libsoup on its own thread. Clients trust it only
// through the CA database the test hands them.
#pragma once

#include <gio/gio.h>
#include <libsoup/soup.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quorla::ext::updater::testing {

// Owns a unique directory for one test; the constructor throws if it cannot be made, so path()
// always names one that was created.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorla-updater-XXXXXX").string();
    // mkdtemp() writes the final name into `pattern`, which is why path_ is set only afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    // Gives the owner full rights on the top directory first, because a test may have taken them
    // away and removal would then fail. The error_code overloads keep the destructor from
    // throwing.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs a command in `cwd`, waits for it and throws if it cannot start or does not exit with 0.
// argv needs at least two entries, since the error message reads argv[1].
inline void run(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  std::vector<char*> args;
  for (const auto& a : argv) {
    // The array borrows the strings' buffers, so argv must stay unchanged until the command ends.
    // The cast is there because GLib's signature takes non-const pointers.
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  int status = 0;
  GError* error = nullptr;
  // The wait status is looked at only if the spawn worked. When the command ran but failed,
  // `error` is still null, which g_clear_error() accepts.
  if (!g_spawn_sync(cwd.c_str(), args.data(), nullptr,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                             G_SPAWN_STDERR_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, nullptr, &status, &error) ||
      !g_spawn_check_wait_status(status, nullptr)) {
    g_clear_error(&error);
    throw std::runtime_error("command failed: " + argv[0] + " " + argv[1]);
  }
}

// ca.pem, server.pem and server.key in `dir`; the server certificate names IP 127.0.0.1.
inline void make_test_certificates(const std::filesystem::path& dir) {
  // -nodes leaves the keys unencrypted, so openssl does not ask for a passphrase and the server
  // can load its key unattended.
  const std::vector<std::string> ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes"};
  std::vector<std::string> ca = {"openssl", "req", "-x509"};
  ca.insert(ca.end(), ec.begin(), ec.end());
  ca.insert(ca.end(), {"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                       "/CN=Quorla Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
                       "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
  // The CA has to exist first: the last command signs the server's request with ca.pem and ca.key.
  run(ca, dir);
  std::vector<std::string> csr = {"openssl", "req"};
  csr.insert(csr.end(), ec.begin(), ec.end());
  csr.insert(csr.end(), {"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"});
  run(csr, dir);
  // Clients that connect by address look for it in subjectAltName, so the common name alone would
  // not do. The file is closed at the end of the statement, before openssl reads it.
  std::ofstream(dir / "ext.cnf") << "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                    "extendedKeyUsage=serverAuth\n";
  run({"openssl", "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
       "-set_serial", "1", "-days", "2", "-out", "server.pem", "-extfile", "ext.cnf"},
      dir);
}

// The answer for one path. An empty `location` sends no Location header, whatever the status.
struct Route {
  unsigned status = 200;
  std::string body;
  std::string location;  // for redirects
};

// Runs the server and its main loop on a private thread. The constructor returns once the port is
// known, so url() works at once; routes can be added and counts read from the test's thread while
// requests are served.
class TestHttpsServer {
 public:
  explicit TestHttpsServer(const std::filesystem::path& dir) {
    std::promise<std::string> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, dir, &ready] { serve(dir, ready); });
    // Blocks until serve() reports; an empty string means it is listening. port_, context_ and
    // loop_ are written before the report, so this thread sees them from here on.
    std::string error = started.get();
    if (!error.empty()) {
      // Destroying a joinable std::thread terminates the program, and the destructor does not run
      // when the constructor throws, so the join has to happen here.
      thread_.join();
      throw std::runtime_error(error);
    }
  }
  ~TestHttpsServer() {
    // The server thread owns this context, so the quit is queued as a source and runs inside the
    // loop, even if the loop has yet to start. The join then waits until the server is gone and no
    // handler can touch the members.
    g_main_context_invoke(
        context_,
        [](gpointer loop) -> gboolean {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        loop_);
    thread_.join();
  }

  // Replaces an earlier route for the same path, so a test can change an answer between requests.
  void route(const std::string& path, Route route) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(route);
  }
  std::string url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // Requests answered with 404 count too. A path that was not requested gives 0, and the lookup
  // inserts that entry, so the method is not const.
  int requests(const std::string& path) {
    std::lock_guard lock(mutex_);
    return counts_[path];
  }

 private:
  void serve(const std::filesystem::path& dir, std::promise<std::string>& ready) {
    context_ = g_main_context_new();
    // Must come before the server is created and listens, so that its sources attach to this
    // context and are served by the loop below.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    GError* error = nullptr;
    GTlsCertificate* certificate = g_tls_certificate_new_from_files(
        (dir / "server.pem").c_str(), (dir / "server.key").c_str(), &error);
    SoupServer* server = nullptr;
    if (certificate != nullptr) {
      server = soup_server_new("tls-certificate", certificate, nullptr);
      g_object_unref(certificate);
      soup_server_add_handler(server, nullptr, &TestHttpsServer::handle, this, nullptr);
      // Port 0 lets the system pick a free one, so parallel test runs do not collide; the chosen
      // port is read back from the server's URI.
      if (soup_server_listen_local(server, 0,
                                   static_cast<SoupServerListenOptions>(
                                       SOUP_SERVER_LISTEN_IPV4_ONLY | SOUP_SERVER_LISTEN_HTTPS),
                                   &error)) {
        GSList* uris = soup_server_get_uris(server);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
      }
    }
    // Failures travel through the promise, since an exception leaving the thread would terminate
    // the program. `server` is still null if the certificate could not be loaded.
    if (error != nullptr) {
      std::string message = error->message;
      g_clear_error(&error);
      if (server != nullptr) {
        g_object_unref(server);
      }
      g_main_loop_unref(loop_);
      g_main_context_pop_thread_default(context_);
      ready.set_value("test server: " + message);
      return;
    }
    // `ready` lives on the constructor's stack and must not be used after this, because the
    // constructor may now return.
    ready.set_value("");
    g_main_loop_run(loop_);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                     gpointer data) {
    auto* self = static_cast<TestHttpsServer*>(data);
    // Held until the response is set: `route` below refers into the map, which route() may change
    // from another thread.
    std::lock_guard lock(self->mutex_);
    self->counts_[path]++;
    auto it = self->routes_.find(path);
    if (it == self->routes_.end()) {
      soup_server_message_set_status(message, 404, nullptr);
      return;
    }
    const Route& route = it->second;
    soup_server_message_set_status(message, route.status, nullptr);
    if (!route.location.empty()) {
      soup_message_headers_replace(soup_server_message_get_response_headers(message), "Location",
                                   route.location.c_str());
    }
    // SOUP_MEMORY_COPY gives libsoup its own copy of the body, because it is sent after the lock
    // is released and the route may have been replaced by then.
    soup_server_message_set_response(message, "application/octet-stream", SOUP_MEMORY_COPY,
                                     route.body.data(), route.body.size());
  }

  // Assigned in the constructor's body, so the members declared after it are initialised before
  // the thread uses them.
  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  int port_ = 0;
  // Guards routes_ and counts_, which the server thread and the test's thread both use.
  std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> counts_;
};

}  // namespace quorla::ext::updater::testing
