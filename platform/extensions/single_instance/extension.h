// The single-instance extension of the shell. Start-up claims the instance first, before GTK
// is built, so that a second launch hands over and exits at once:
//
//   auto claimed = claim_single_instance("app.quorla.desktop", {args, cwd});
//   if (!claimed) log the error and go on without the extension (a second launch then opens
//                 a second window, which beats not starting at all);
//   else if (claimed->handed_over()) return 0;       // the running instance took this launch
//   else builder.extension(single_instance_extension(std::move(*claimed), on_second_instance));
//
// Every later launch arrives on the listener's thread. Its links of the application's URL
// schemes go to the deep-link extension (handle_deep_link_args), then the arguments and working
// directory go to `on_second_instance`, still on the listener's thread: it must hand window work
// to the main thread with App::post. Launches that arrive before the application is built wait
// for it; after the event loop has ended they are dropped and the socket is removed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/extensions/single_instance/launch_relay.h"
#include "platform/extensions/single_instance/single_instance.h"
#include "platform/shell/app.h"

namespace quorla::ext::single_instance {

struct ClaimedInstance {
  std::unique_ptr<SingleInstance> instance;  // null when the launch was handed over
  std::shared_ptr<LaunchRelay> relay;
  bool handed_over() const { return instance == nullptr; }
};

// Claims the instance in single_instance_dir(identifier), or hands `launch` to the running one.
std::expected<ClaimedInstance, std::string> claim_single_instance(const std::string& identifier,
                                                                  const Launch& launch);

using SecondInstanceCallback =
    std::function<void(shell::App&, std::vector<std::string> args, std::string cwd)>;

// `claimed` must be a primary instance (not handed over).
shell::Extension single_instance_extension(ClaimedInstance claimed,
                                           SecondInstanceCallback on_second_instance);

}  // namespace quorla::ext::single_instance
