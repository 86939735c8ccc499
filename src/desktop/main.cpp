// Entry point: builds the application from the hosting configuration and runs it.
// `--automation` lets WebDriver drive the web views; it is off by default.
#include <cstdio>
#include <cstring>

#include "config/app/context.h"
#include "platform/shell/app.h"

int main(int argc, char** argv) {
  bool automation = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0)
      automation = true;
  }
  auto app =
      quorla::shell::Builder(quorla::config::build_app_context()).automation(automation).build();
  if (!app) {
    std::fprintf(stderr, "quorla-desktop: %s\n", app.error().c_str());
    return 1;
  }
  return app->run();
}
