// Carries hand-overs from the single-instance listener to whoever takes them. The listener
// starts when the instance is claimed, before the application exists; launches that arrive
// until a receiver is attached wait in order, and after close() they are dropped.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/extensions/single_instance/single_instance.h"

namespace quorla::ext::single_instance {

class LaunchRelay {
 public:
  using Receiver = std::function<void(Launch)>;

  // Called on the listener's thread.
  void deliver(Launch launch);
  // Hands the waiting launches to `receiver` at once, then every later one.
  void attach(Receiver receiver);
  void close();

  // The callback to give SingleInstance::claim.
  SingleInstance::Callback callback();

 private:
  std::mutex mutex_;
  Receiver receiver_;
  std::vector<Launch> waiting_;
  bool closed_ = false;
};

}  // namespace quorla::ext::single_instance
