/*
 * Parses event targets sent as JSON, checks event names and decides which page listeners an emit
 * reaches. The registry keeps listeners in one flat vector in the order they were added; matching
 * filters it by event name, then by listener_hears.
 */
#include "platform/shell/events.h"

#include <algorithm>

namespace quorla::shell {

std::expected<EventTarget, std::string> parse_event_target(const nlohmann::json& value) {
  if (value.is_null())
    return EventTarget::any();
  if (!value.is_object() || !value.contains("kind") || !value["kind"].is_string()) {
    return std::unexpected("invalid event target");
  }
  const auto& kind = value["kind"].get_ref<const std::string&>();
  if (kind == "Any")
    return EventTarget::any();
  auto label = value.find("label");
  // Tested before the kind is known to be valid, so {"kind": "Foo"} is refused for its missing
  // label, not as an unknown kind.
  if (label == value.end() || !label->is_string()) {
    return std::unexpected("event target " + kind + " needs a label");
  }
  if (kind == "AnyLabel")
    return EventTarget::any_label(label->get<std::string>());
  // The three names collapse into Kind::Window, so a "Webview" target for "main" compares equal to
  // a "Window" one.
  if (kind == "Window" || kind == "Webview" || kind == "WebviewWindow") {
    return EventTarget::window(label->get<std::string>());
  }
  return std::unexpected("unknown event target kind: " + kind);
}

bool is_valid_event_name(std::string_view name) {
  if (name.empty() || name.size() > 256)
    return false;
  return std::ranges::all_of(name, [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

bool listener_hears(const EventTarget& listener, const EventTarget* sent) {
  if (sent == nullptr || listener.kind == EventTarget::Kind::Any)
    return true;
  if (sent->kind == EventTarget::Kind::Any)
    return true;
  // Kinds are ignored here: a listener on AnyLabel "main" hears an event sent to Window "main".
  return listener.label == sent->label;
}

std::uint64_t ListenerRegistry::add(std::string event, EventTarget target, std::uint64_t view,
                                    std::string page, std::uint32_t callback) {
  // Ids count up across all views and are not reused after a removal.
  auto id = next_id_++;
  listeners_.push_back({id, std::move(event), std::move(target), view, std::move(page), callback});
  return id;
}

bool ListenerRegistry::remove(std::string_view event, std::uint64_t id, std::uint64_t view) {
  auto removed = std::erase_if(listeners_, [&](const Listener& l) {
    return l.id == id && l.view == view && l.event == event;
  });
  return removed > 0;
}

void ListenerRegistry::drop_view(std::uint64_t view) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.view == view; });
}

// Returns copies, so the result stays valid if listeners come or go while the caller delivers.
std::vector<Listener> ListenerRegistry::matching(std::string_view event,
                                                 const EventTarget* sent) const {
  std::vector<Listener> out;
  for (const auto& l : listeners_) {
    if (l.event == event && listener_hears(l.target, sent))
      out.push_back(l);
  }
  return out;
}

}  // namespace quorla::shell
