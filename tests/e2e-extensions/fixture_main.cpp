// The shell with the fixture pages and the extensions the pages call (menu, dialog, clipboard,
// opener, OS, process, updater), for the extensions' end-to-end suite.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "config/app/context.h"
#include "platform/extensions/clipboard/extension.h"
#include "platform/extensions/dialog/extension.h"
#include "platform/extensions/menu/extension.h"
#include "platform/extensions/opener/extension.h"
#include "platform/extensions/os/extension.h"
#include "platform/extensions/process/extension.h"
#include "platform/extensions/updater/extension.h"
#include "platform/shell/app.h"

namespace quorla::e2e {
const shell::AssetTable& fixture_assets();
}

namespace {

// With QUORLA_E2E_UPDATER_DIR set, the updater reads its settings from settings.json there,
// trusts only that folder's ca.pem and installs over its quorla-desktop.
quorla::ext::updater::UpdaterExtensionOptions updater_options() {
  quorla::ext::updater::UpdaterExtensionOptions options;
  const char* dir = std::getenv("QUORLA_E2E_UPDATER_DIR");
  if (dir == nullptr) {
    return options;
  }
  std::filesystem::path root(dir);
  std::ifstream settings(root / "settings.json");
  options.settings = nlohmann::json::parse(settings, nullptr, false);
  options.tls_database = g_tls_file_database_new((root / "ca.pem").c_str(), nullptr);
  options.executable = root / "quorla-desktop";
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) {
      automation = true;
    }
  }
  auto context = quorla::config::build_app_context();
  context.assets = &quorla::e2e::fixture_assets();
  auto app = quorla::shell::Builder(std::move(context))
                 .automation(automation)
                 .extension(quorla::ext::updater::updater_extension(updater_options()))
                 .extension(quorla::ext::process::process_extension())
                 .extension(quorla::ext::dialog::dialog_extension())
                 .extension(quorla::ext::clipboard::clipboard_extension())
                 .extension(quorla::ext::opener::opener_extension())
                 .extension(quorla::ext::os::os_extension())
                 .extension(quorla::ext::menu::menu_extension())
                 .build();
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  return app->run();
}
