/*
 * Ties the claimed instance to the life of the application. Claiming starts the listener with a
 * relay as its callback; setup attaches the real receiver to that relay, and the Exit event closes
 * both. The instance and its relay are held in one shared object that the extension's callbacks
 * capture.
 */
#include "platform/extensions/single_instance/extension.h"

#include "platform/extensions/deep_link/extension.h"

namespace quorla::ext::single_instance {

std::expected<ClaimedInstance, std::string> claim_single_instance(const std::string& identifier,
                                                                  const Launch& launch) {
  ClaimedInstance claimed;
  claimed.relay = std::make_shared<LaunchRelay>();
  // The role is not passed on: a null instance already tells the caller that the launch was handed
  // over.
  SingleInstance::Role role = SingleInstance::Role::primary;
  // The relay outlives the listener: the extension closes the instance before dropping it.
  auto instance = SingleInstance::claim(single_instance_dir(identifier), launch,
                                        claimed.relay->callback(), role);
  if (!instance)
    return std::unexpected(instance.error());
  claimed.instance = std::move(*instance);
  return claimed;
}

shell::Extension single_instance_extension(ClaimedInstance claimed,
                                           SecondInstanceCallback on_second_instance) {
  // Shared by the extension's copies; the listener stops when the event loop has ended.
  struct Held {
    std::unique_ptr<SingleInstance> instance;
    std::shared_ptr<LaunchRelay> relay;
  };
  auto held = std::make_shared<Held>(std::move(claimed.instance), std::move(claimed.relay));

  shell::Extension extension;
  extension.name = "single-instance";
  extension.setup = [held, on_second_instance](
                        shell::App& app,
                        const nlohmann::json&) -> std::expected<void, std::string> {
    if (!held->relay)
      return std::unexpected("no claimed instance");
    // Launches that waited are delivered inside attach(), on the thread that runs setup; later
    // ones come on the listener's thread.
    held->relay->attach([app, on_second_instance](Launch launch) {
      // Captures are const in this lambda, so a copy supplies the non-const App& that the callback
      // takes.
      shell::App handle = app;
      // Runs before the callback, which moves the arguments away.
      deep_link::handle_deep_link_args(handle, launch.args);
      if (on_second_instance)
        on_second_instance(handle, std::move(launch.args), std::move(launch.cwd));
    });
    return {};
  };
  // The relay closes first: that waits for a delivery under way and drops later ones, so no launch
  // reaches the application while reset() stops the listener. A callback that waits for the thread
  // running this handler would block it.
  extension.on_event = [held](shell::App&, const shell::RunEvent& event) {
    if (event.kind != shell::RunEvent::Kind::Exit)
      return;
    if (held->relay)
      held->relay->close();
    held->instance.reset();
  };
  return extension;
}

}  // namespace quorla::ext::single_instance
