/*
 * Offers the system locale as a command that reads the environment anew on each call and answers
 * null, not an error, when there is none.
 */
#include "platform/extensions/os/extension.h"

#include "platform/extensions/os/locale.h"

namespace quorla::ext::os {

shell::Extension os_extension() {
  shell::Extension extension;
  extension.name = "os";
  extension.commands["locale"] = [](shell::App&, shell::PluginCall, shell::Reply reply) {
    auto locale = system_locale();
    reply.resolve(locale ? nlohmann::json(*locale) : nlohmann::json(nullptr));
  };
  return extension;
}

}  // namespace quorla::ext::os
