#include "src/bindings/dispatcher.h"

#include <algorithm>
#include <cstdlib>

#include "base/log.h"

namespace quorla::bindings {

std::map<std::string, Handler> command_handlers() {
  std::map<std::string, Handler> handlers;
  for (const CommandDesc& desc : command_descriptions())
    handlers.emplace(desc.name, desc.handler);
  return handlers;
}

Dispatcher::Dispatcher(std::shared_ptr<Services> services) : services_(std::move(services)) {
  for (const CommandDesc& desc : command_descriptions()) {
    if (!desc.handler) {
      // A command in the table without an implementation is a build mistake, not a user error.
      log::error("quorla_desktop_lib", "command {} has no handler", desc.name);
      std::abort();
    }
    entries_.emplace(desc.name, Entry{&desc, std::make_shared<const Handler>(desc.handler)});
  }
}

bool Dispatcher::invoke_handler(Request request) {
  auto it = entries_.find(request.name);
  if (it == entries_.end())
    return false;
  const Entry& entry = it->second;
  if (!entry.desc->async) {
    (*entry.handler)(request, *services_);
    return true;
  }
  // The task owns the request and decodes it itself; nothing keeps a handle on it.
  auto services = services_;
  services->spawn([handler = entry.handler, services, request = std::move(request)]() mutable {
    (*handler)(request, *services);
  });
  return true;
}

bool Dispatcher::injects(std::string_view name, Injected kind) const {
  auto it = entries_.find(name);
  return it != entries_.end() &&
         std::ranges::find(it->second.desc->injected, kind) != it->second.desc->injected.end();
}

BindingsBuilder create_bindings_builder(std::shared_ptr<Services> services) {
  return BindingsBuilder{build_command_list(), std::make_shared<Dispatcher>(std::move(services))};
}

}  // namespace quorla::bindings
