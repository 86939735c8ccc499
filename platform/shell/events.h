// Event targets and the registry of page listeners. An event emitted without a target reaches
// every listener of its name in every window; a targeted one reaches listeners that listen to
// any target, or to the target's label.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::shell {

struct EventTarget {
  enum class Kind { Any, AnyLabel, Window };
  Kind kind = Kind::Any;
  std::string label;  // for AnyLabel and Window

  static EventTarget any() { return {}; }
  static EventTarget window(std::string label) { return {Kind::Window, std::move(label)}; }
  static EventTarget any_label(std::string label) { return {Kind::AnyLabel, std::move(label)}; }
  bool operator==(const EventTarget&) const = default;
};

// {"kind": "Any"} | {"kind": "AnyLabel", "label": ...} | {"kind": "Window", "label": ...}
std::expected<EventTarget, std::string> parse_event_target(const nlohmann::json& value);

// Letters, digits, '-', '/', ':' and '_', not empty.
bool is_valid_event_name(std::string_view name);

// Whether a listener registered with `listener` hears an event sent to `sent`.
// `sent` empty (nullopt-like Any) means an untargeted emit, heard by everyone.
bool listener_hears(const EventTarget& listener, const EventTarget* sent);

struct Listener {
  std::uint64_t id;  // the event id answered to the page
  std::string event;
  EventTarget target;
  std::uint64_t view;      // the web view the listener lives in
  std::string page;        // the page instance that registered it
  std::uint32_t callback;  // the page's callback id
};

// Main-thread only.
class ListenerRegistry {
 public:
  std::uint64_t add(std::string event, EventTarget target, std::uint64_t view, std::string page,
                    std::uint32_t callback);
  // Removes the listener if it belongs to this view; false otherwise.
  bool remove(std::string_view event, std::uint64_t id, std::uint64_t view);
  // Drops every listener of a view (its page was replaced or the view closed).
  void drop_view(std::uint64_t view);
  // The listeners of `event` that hear an emit to `sent` (nullptr: untargeted).
  std::vector<Listener> matching(std::string_view event, const EventTarget* sent) const;
  std::size_t size() const { return listeners_.size(); }

 private:
  std::uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

}  // namespace quorla::shell
