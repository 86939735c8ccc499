#include "src/bindings/startup_gate.h"

#include <algorithm>
#include <utility>

namespace quorla::bindings {

StartupGate::StartupGate(std::shared_ptr<const Dispatcher> dispatcher)
    : dispatcher_(std::move(dispatcher)) {}

void StartupGate::close(Injected part) {
  if (std::ranges::find(pending_, part) == pending_.end())
    pending_.push_back(part);
}

void StartupGate::open(Injected part) {
  std::erase(pending_, part);
  // A request run here may arrive at the gate again (a command that starts another): the list
  // is taken first so that nothing is changed while it is walked.
  auto held = std::exchange(held_, {});
  std::vector<Held> still;
  for (Held& request : held) {
    // A request run here may close the part again (a write that others must wait for): those
    // after it wait for the next opening.
    if (std::ranges::find(pending_, part) == pending_.end())
      std::erase(request.needs, part);
    if (request.needs.empty()) {
      request.run();
    } else {
      still.push_back(std::move(request));
    }
  }
  // Those still waiting came before anything held while this ran.
  still.insert(still.end(), std::make_move_iterator(held_.begin()),
               std::make_move_iterator(held_.end()));
  held_ = std::move(still);
}

void StartupGate::run_or_hold(std::string_view command, std::function<void()> run) {
  std::vector<Injected> needs;
  for (Injected part : pending_) {
    if (dispatcher_->injects(command, part))
      needs.push_back(part);
  }
  if (needs.empty()) {
    run();
    return;
  }
  held_.push_back(Held{std::move(needs), std::move(run)});
}

}  // namespace quorla::bindings
