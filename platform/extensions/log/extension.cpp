/*
 * Connects the process's logger to the consoles of the application's web views. Setup stores the
 * application in a shared target and installs the log sinks with a forwarder to it; each forwarded
 * record is then posted to the application and written into the windows that have a web view. The
 * Exit event clears the stored application, after which forwarded records are dropped.
 */
#include "platform/extensions/log/extension.h"

#include <memory>
#include <mutex>
#include <optional>

#include "platform/extensions/log/log_sinks.h"

namespace quorla::ext::log {
namespace {

// Picks the console function by the level argument; an unknown level falls back to log.
constexpr const char* kConsoleScript =
    "const write = { error: console.error, warn: console.warn, info: console.info, "
    "debug: console.debug }[level] || console.log; write.call(console, text);";

// The page target outlives the application in the process's logger; the application is
// reachable through it only until the event loop has ended.
struct PageTarget {
  std::mutex mutex;
  std::optional<shell::App> app;

  // The lock is held across the post, so the Exit handler cannot clear the application between the
  // test and its use. The posted work carries its own copies of the arguments.
  void forward(const std::string& level, const std::string& text) {
    std::lock_guard lock(mutex);
    if (!app)
      return;
    app->post([app = *app, level, text] { write_to_consoles(app, level, text); });
  }

  static void write_to_consoles(const shell::App& app, const std::string& level,
                                const std::string& text) {
    for (const auto& window : app.windows()) {
      WebKitWebView* view = window.web_view();
      if (view == nullptr)
        continue;
      GVariantDict dict;
      g_variant_dict_init(&dict, nullptr);
      g_variant_dict_insert(&dict, "level", "s", level.c_str());
      g_variant_dict_insert(&dict, "text", "s", text.c_str());
      // The dictionary's entries become the script's variables level and text; with no callback,
      // the result is ignored.
      webkit_web_view_call_async_javascript_function(view, kConsoleScript, -1,
                                                     g_variant_dict_end(&dict), nullptr, nullptr,
                                                     nullptr, nullptr, nullptr);
    }
  }
};

}  // namespace

shell::Extension log_extension() {
  auto target = std::make_shared<PageTarget>();
  shell::Extension extension;
  extension.name = "log";
  extension.setup = [target](shell::App& app,
                             const nlohmann::json&) -> std::expected<void, std::string> {
    {
      // The lock ends before the sinks are installed: a record logged during installation would
      // come back through forward and block on this same mutex.
      std::lock_guard lock(target->mutex);
      target->app = app;
    }
    return install_log_targets(app.log_dir(),
                               [target](const std::string& level, const std::string& text) {
                                 target->forward(level, text);
                               });
  };
  extension.on_event = [target](shell::App&, const shell::RunEvent& event) {
    if (event.kind != shell::RunEvent::Kind::Exit)
      return;
    std::lock_guard lock(target->mutex);
    target->app.reset();
  };
  return extension;
}

}  // namespace quorla::ext::log
