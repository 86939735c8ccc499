// Requests for what start-up still prepares after the window has opened (the vault's first
// scan) wait at the gate and run in the order they came once it is ready, so that a page gets
// the answers a start-up that prepared everything first would have given. A write of the vault
// that runs away from the main thread closes the gate the same way while it runs, so the
// vault's commands never overlap it. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "src/bindings/dispatcher.h"

namespace quorla::bindings {

class StartupGate {
 public:
  explicit StartupGate(std::shared_ptr<const Dispatcher> dispatcher);

  // The part is being prepared: the commands given it wait from now on.
  void close(Injected part);
  // The part is ready: the requests that waited for it alone run now, in arrival order, until
  // one of them closes the part again.
  void open(Injected part);

  // Runs `run` now, unless `command` is given a part still being prepared: it then runs when
  // the last of those parts is ready.
  void run_or_hold(std::string_view command, std::function<void()> run);

 private:
  struct Held {
    std::vector<Injected> needs;
    std::function<void()> run;
  };
  std::shared_ptr<const Dispatcher> dispatcher_;
  std::vector<Injected> pending_;
  std::vector<Held> held_;
};

}  // namespace quorla::bindings
