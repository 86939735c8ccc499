/*
 * Connects the link filter to the shell. Setup turns the settings into a DeepLinks object and
 * hands it to the app as managed state, where both the `get_current` command and later launches
 * look it up. A settings error is returned from setup before any state is registered.
 */
#include "platform/extensions/deep_link/extension.h"

#include "platform/extensions/deep_link/deep_link_urls.h"

namespace quorla::ext::deep_link {

shell::Extension deep_link_extension(std::vector<std::string> launch_args) {
  shell::Extension extension;
  extension.name = "deep-link";
  extension.setup = [args = std::move(launch_args)](
                        shell::App& app,
                        const nlohmann::json& settings) -> std::expected<void, std::string> {
    auto schemes = deep_link_schemes(settings);
    if (!schemes)
      return std::unexpected(schemes.error());
    auto links = std::make_shared<DeepLinks>(std::move(*schemes));
    links->accept(args);
    app.manage(links);
    return {};
  };
  extension.commands["get_current"] = [](shell::App& app, shell::PluginCall, shell::Reply reply) {
    auto* links = app.try_state<DeepLinks>();
    // Without the state the answer is null, the same as before the first link.
    auto current = links ? links->current() : std::nullopt;
    reply.resolve(current ? nlohmann::json(*current) : nlohmann::json());
  };
  return extension;
}

std::vector<std::string> handle_deep_link_args(const shell::App& app,
                                               const std::vector<std::string>& args) {
  auto* links = app.try_state<DeepLinks>();
  if (links == nullptr)
    return {};
  // The list is stored before the event goes out, so a page that reacts by calling `get_current`
  // does not get the older one.
  auto found = links->accept(args);
  if (!found.empty())
    app.emit(kDeepLinkEvent, nlohmann::json(found));
  return found;
}

}  // namespace quorla::ext::deep_link
