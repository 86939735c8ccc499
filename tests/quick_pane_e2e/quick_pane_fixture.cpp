// The shell with the quick pane, its shortcut and its four commands, over test pages that report
// what they see. The driver (quick_pane_e2e.mjs) talks to it through standard input and output:
//   in:  "state" | "run TAG COMMAND ARGS-JSON" (called from the main page) | "quit"
//   out: "E2E REPORT <json>" (from a page) | "E2E STATE visible=0|1 active=0|1 x=N y=N"
#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/log.h"
#include "config/app/context.h"
#include "platform/shell/app.h"
#include "src/commands/quick_pane.h"
#include "src/quick_pane_host/shell_quick_pane_host.h"

namespace quorla::quick_pane_e2e {
// main stores the address of this table in the context, so the reference must stay valid for as
// long as the app runs.
const shell::AssetTable& pages();
}

namespace {

using quorla::desktop::ShellQuickPaneHost;
using quorla::shell::App;
using quorla::shell::Reply;
using quorla::shell::Request;
namespace qp = quorla::commands;

// Empty until the setup step in main stores the created host, and reset once the main loop has
// returned. The command handler tests it for null because it shares no other state with setup.
std::shared_ptr<ShellQuickPaneHost> host;

// The flush matters: standard output to a pipe is block buffered, so without it the driver could
// wait for a line that still sits in this process.
void say(const std::string& line) {
  std::printf("E2E %s\n", line.c_str());
  std::fflush(stdout);
}

// Success carries no value, so the page's promise gets JSON null; a failure reaches the page as a
// plain JSON string.
void answer(const Reply& reply, const std::expected<void, std::string>& result) {
  if (result) {
    reply.resolve(nullptr);
  } else {
    reply.reject(nlohmann::json(result.error()));
  }
}

void commands(App&, Request request, Reply reply) {
  const std::string& cmd = request.command;
  // Taken before the host check, so a page can report even while there is no host.
  if (cmd == "report") {
    return say("REPORT " + request.args.dump());
  }
  if (host == nullptr) {
    return reply.reject_text("the quick pane host is missing");
  }
  if (cmd == "show_quick_pane")
    return answer(reply, qp::show_quick_pane(*host));
  if (cmd == "toggle_quick_pane")
    return answer(reply, qp::toggle_quick_pane(*host));
  // Dismissing yields no result to pass on, so the page gets null as soon as the call returns.
  if (cmd == "dismiss_quick_pane") {
    qp::dismiss_quick_pane(*host);
    return reply.resolve(nullptr);
  }
  if (cmd == "update_quick_pane_shortcut") {
    std::optional<std::string> shortcut;
    // A missing key and an explicit null both leave the optional empty. Any other non-string value
    // is rejected here, before the host is touched.
    if (auto it = request.args.find("shortcut"); it != request.args.end() && !it->is_null()) {
      if (!it->is_string()) {
        return reply.reject(nlohmann::json(
            "invalid args `shortcut` for command `update_quick_pane_shortcut`: expected a string"));
      }
      shortcut = it->get<std::string>();
    }
    return answer(reply, qp::update_quick_pane_shortcut(*host, shortcut));
  }
  reply.reject_text(quorla::shell::command_not_found(cmd));
}

// Prints one STATE line per request, also when there is no pane window, so the driver has an
// answer to wait for either way.
void print_state(App& app) {
  auto window = app.window("quick-pane");
  GtkWindow* gtk = window ? window->gtk_window() : nullptr;
  if (gtk == nullptr) {
    return say("STATE missing");
  }
  int x = 0;
  int y = 0;
  // GTK has no GdkWindow for a widget that is not yet realized; x and y then stay 0.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(gtk))) {
    gdk_window_get_origin(gdk, &x, &y);
  }
  say("STATE visible=" + std::to_string(gtk_widget_get_visible(GTK_WIDGET(gtk)) ? 1 : 0) +
      " active=" + std::to_string(gtk_window_is_active(gtk) ? 1 : 0) + " x=" + std::to_string(x) +
      " y=" + std::to_string(y));
}

// For "run t1 show_quick_pane {}" the spaces are at 6 and 22, giving the tag "t1", the command
// "show_quick_pane" and the arguments from 23 on; the page then runs window.runCommand("t1",
// "show_quick_pane", {}).
void run_in_main_page(App& app, const std::string& line) {
  // "run TAG COMMAND ARGS-JSON": every part reaches the page as a JSON value, never as source.
  auto first = line.find(' ', 4);
  // npos + 1 wraps to 0 and would restart the search at the front of the line, so a failed first
  // search is passed on as it is.
  auto second = first == std::string::npos ? first : line.find(' ', first + 1);
  auto window = app.window("main");
  if (second == std::string::npos || !window) {
    return say("BAD " + line);
  }
  // The false argument turns off exceptions: malformed JSON comes back as a discarded value and is
  // answered with BAD.
  nlohmann::json args = nlohmann::json::parse(line.substr(second + 1), nullptr, false);
  if (args.is_discarded()) {
    return say("BAD " + line);
  }
  std::string script = "window.runCommand(" + nlohmann::json(line.substr(4, first - 4)).dump() +
                       ", " + nlohmann::json(line.substr(first + 1, second - first - 1)).dump() +
                       ", " + args.dump() + ");";
  webkit_web_view_evaluate_javascript(window->web_view(), script.c_str(), -1, nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// Runs on the main loop for input on descriptor 0. A hang-up, an error or a failed read quits the
// app, so the fixture does not outlive its driver.
gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer data) {
  App& app = *static_cast<App*>(data);
  if (condition & (G_IO_HUP | G_IO_ERR)) {
    app.exit(0);
    return G_SOURCE_REMOVE;
  }
  gchar* raw = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(channel, &raw, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    app.exit(0);
    return G_SOURCE_REMOVE;
  }
  std::string line(raw, length);
  g_free(raw);
  // The channel returns the line with its terminator, which would defeat the exact comparisons
  // below; "state\r\n" becomes "state".
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.pop_back();
  if (line == "state") {
    print_state(app);
  } else if (line.starts_with("run ")) {
    run_in_main_page(app, line);
  } else if (line == "quit") {
    app.exit(0);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main() {
  auto context = quorla::config::build_app_context();
  context.assets = &quorla::quick_pane_e2e::pages();
  // The input watch keeps a pointer to this App after setup has returned, so it needs static
  // storage rather than the setup lambda's parameter.
  static std::optional<App> running;
  auto app =
      quorla::shell::Builder(std::move(context))
          .command_handler(commands)
          .setup([](App& app) -> std::expected<void, std::string> {
            auto created = ShellQuickPaneHost::create(app);
            // Without a host setup fails and the app is not built, while a failed shortcut or
            // panel below is only logged and the fixture carries on.
            if (!created)
              return std::unexpected(created.error());
            host = *created;
            if (auto r = qp::register_quick_pane_shortcut(
                    *host, std::string(qp::kDefaultQuickPaneShortcut));
                !r) {
              quorla::log::error("quorla_desktop_lib", "{}", r.error());
            }
            if (auto r = qp::create_quick_pane_panel(*host); !r) {
              quorla::log::error("quorla_desktop_lib", "{}", r.error());
            }
            running = app;
            GIOChannel* in = g_io_channel_unix_new(0);
            g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin, &*running);
            return {};
          })
          .build();
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  int code = app->run();
  // Released here, after the loop has ended, rather than during static destruction.
  host.reset();
  return code;
}
