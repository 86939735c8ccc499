#include "platform/extensions/single_instance/launch_relay.h"

namespace quorla::ext::single_instance {

// The receiver runs under the lock, so that close() returns only once no delivery is under way
// and launches reach the receiver in the order they arrived.
void LaunchRelay::deliver(Launch launch) {
  std::lock_guard lock(mutex_);
  if (closed_)
    return;
  if (receiver_) {
    receiver_(std::move(launch));
  } else {
    waiting_.push_back(std::move(launch));
  }
}

void LaunchRelay::attach(Receiver receiver) {
  std::lock_guard lock(mutex_);
  if (closed_)
    return;
  receiver_ = std::move(receiver);
  for (auto& launch : waiting_)
    receiver_(std::move(launch));
  waiting_.clear();
}

void LaunchRelay::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  receiver_ = nullptr;
  waiting_.clear();
}

SingleInstance::Callback LaunchRelay::callback() {
  return [this](Launch launch) { deliver(std::move(launch)); };
}

}  // namespace quorla::ext::single_instance
