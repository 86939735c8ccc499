// The answer to one request of a page. A Reply may be copied, kept and answered later from any
// thread; the answer reaches the page on the main thread. Only the first answer counts; a
// request whose every Reply copy is dropped unanswered is rejected with a text.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quorla::shell {

class Reply {
 public:
  // What runs once the page holds the whole answer (see when_taken); may be empty.
  using Taken = std::function<void()>;
  // Receives the envelope text on the main thread: {"ok": value} or {"err": value}, with what
  // to run once the page holds all of it.
  using Sink = std::function<void(std::string envelope, Taken taken)>;
  // Receives, on the main thread, the shared JSON text given to resolve_shared, and `taken`.
  using SharedSink = std::function<void(std::shared_ptr<const std::string> json_text, Taken taken)>;

  // A reply whose envelope goes to `sink` on the main thread (tests may pass their own); an
  // answer given by resolve_shared goes to `shared` when there is one, else framed to `sink`.
  explicit Reply(Sink sink, SharedSink shared = nullptr);

  // Any nlohmann json flavour (ordered or not), or a value convertible to nlohmann::json.
  template <typename T>
  void resolve(const T& value) const {
    resolve_json(dump(value));
  }
  template <typename T>
  void reject(const T& error) const {
    reject_json(dump(error));
  }
  // A command error that is a plain text.
  void reject_text(std::string_view message) const;

  void resolve_json(std::string json_text) const;

  // A large answer written once, straight into its envelope: start the text with
  // begin_envelope(), append the value's JSON text, and hand the whole to resolve_envelope.
  static std::string begin_envelope();
  void resolve_envelope(std::string begun) const;
  void reject_json(std::string json_text) const;
  // A large answer whose value's JSON text is shared and never changes once written (a list the
  // vault keeps while it does not change): the shell may keep it for the page's parts as it is.
  void resolve_shared(std::shared_ptr<const std::string> json_text) const;

  // True once an answer was given (by this copy or another).
  bool answered() const;

  // Runs `taken` on the main thread once the page holds the whole answer: when it has gone to
  // the page, or, for a large one that goes in parts (answer_parts.h), once the page has taken
  // the last; never when the page goes first. Call it before the reply can be answered.
  void when_taken(Taken taken) const;

  struct State;

 private:
  template <typename T>
  static std::string dump(const T& value) {
    // Invalid UTF-8 in a text is replaced rather than thrown.
    if constexpr (nlohmann::detail::is_basic_json<T>::value) {
      return value.dump(-1, ' ', false, T::error_handler_t::replace);
    } else {
      return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  }
  std::shared_ptr<State> state_;
};

}  // namespace quorla::shell
