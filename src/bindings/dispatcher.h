// The command dispatcher: the one place where a page's command request reaches native code.
// It matches the 32 names exactly, runs 25 commands in the call and hands the 7 asynchronous
// ones, undecoded, to the task runtime; each command's handler from the table decodes its
// arguments in the table's order. Every matched request is answered exactly once.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "src/bindings/command_table.h"
#include "src/bindings/request.h"
#include "src/bindings/services.h"

namespace quorla::bindings {

// The handlers of the 32 commands, by name, as the table holds them.
std::map<std::string, Handler> command_handlers();

class Dispatcher {
 public:
  explicit Dispatcher(std::shared_ptr<Services> services);

  // True when the name is one of the 32 commands: the answer has been sent, or the task started.
  // False for any other name: the request is released unanswered and the shell answers.
  bool invoke_handler(Request request);

  // True when `name` is one of the 32 commands and is given `kind` (the vault, the quick pane).
  bool injects(std::string_view name, Injected kind) const;

 private:
  struct Entry {
    const CommandDesc* desc;
    // Shared with the tasks of asynchronous commands, which would otherwise copy what it holds
    // (the argument keys, the injected services) for every request.
    std::shared_ptr<const Handler> handler;
  };
  std::shared_ptr<Services> services_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The command list and the dispatcher, made from the one table.
struct BindingsBuilder {
  CommandList list;
  std::shared_ptr<Dispatcher> dispatcher;
};
BindingsBuilder create_bindings_builder(std::shared_ptr<Services> services);

}  // namespace quorla::bindings
