/*
 * Builds the shell's hosting configuration from constants. Two local helpers supply the window and
 * the extension settings, and build_app_context() joins them with the policy, pages, icon and
 * permissions declared in the header. Each call returns a fresh value, but its asset pointer leads
 * to a shared table.
 */
#include "config/app/context.h"

namespace quorla::config {

namespace {

shell::WindowOptions main_window() {
  shell::WindowOptions main;
  // Has to equal the "main" in the permission table, whose grants name windows by label.
  main.label = "main";
  main.page = "index.html";
  main.title = "Quorla Desktop";  // never drawn: the window has no title bar
  main.width = 1000;
  main.height = 700;
  main.min_width = 1000;
  main.min_height = 700;
  main.resizable = true;
  main.decorations = false;
  main.transparent = true;
  main.center = true;
  main.visible = true;
  main.focus = true;
  return main;
}

std::map<std::string, nlohmann::json> extension_settings() {
  // In these braces a list made up only of string-first pairs becomes a JSON object and any other
  // list an array, so {"quorla"} is ["quorla"].
  return {
      {"updater",
       {{"active", true},
        {"dialog", false},
        {"endpoints", {"https://releases.quorla.app/desktop/latest.json"}},
        // Release signing key: the secret half is kept outside the repository.
        {"pubkey",
         "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IEY4Q0Q0QUMwNkVGQjhCNTIKUldSU2kv"
         "dHV3RXJOK0V0dUNoZnVmWTNlOVR3L3dXYXZZVE53cjU0a2ZzRmJKTUJIZTIwNk5ZWDIK"}}},
      {"deep-link", {{"desktop", {{"schemes", {"quorla"}}}}}},
  };
}

}  // namespace

shell::Context build_app_context() {
  shell::Context context;
  context.package = {
      .product_name = "Quorla Desktop",
      .version = "0.1.2",
      .description = "A desktop application for managing tasks",
      .package_name = "quorla-desktop",
      .authors = {"The Quorla Desktop developers"},
  };
  context.identifier = "app.quorla.desktop";
  context.windows = {main_window()};
  context.csp = kContentSecurityPolicy;
  context.extension_settings = extension_settings();
  // Stores an address, so the table must outlive the context; the generated accessor returns a
  // function-local static.
  context.assets = &ui_assets();
  context.default_window_icon = default_window_icon();
  context.permissions = permission_set();
  return context;
}

}  // namespace quorla::config
