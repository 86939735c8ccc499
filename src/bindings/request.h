// A command request as the shell hands it to the dispatcher, and its one-shot answer channel.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quorla::bindings {

// Raw bytes, as a page may send instead of a JSON argument object.
struct RawBytes {
  std::vector<unsigned char> bytes;
};

using Payload = std::variant<nlohmann::json, RawBytes>;

// Accepts exactly one answer; answers after the first are ignored by implementations.
class Responder {
 public:
  virtual ~Responder() = default;
  // Success: the result as compact JSON text.
  virtual void resolve(std::string json_text) = 0;
  // Rejection: the error as a JSON value (a string, or a typed error's object).
  virtual void reject(nlohmann::json error) = 0;

  // A large success answer written in one buffer: the text to append the value's JSON to (a
  // responder that frames answers puts its frame's start there), then the whole text to
  // resolve_framed. By default the frame is empty and the value goes to resolve.
  virtual std::string begin_frame() { return {}; }
  virtual void resolve_framed(std::string text) { resolve(std::move(text)); }
  // A success answer whose JSON text is shared and never changes once written (a list the vault
  // keeps): a responder may pass it on as it is. By default it is framed as above.
  virtual void resolve_shared(std::shared_ptr<const std::string> json_text) {
    std::string text = begin_frame();
    text.reserve(text.size() + json_text->size() + 16);
    text += *json_text;
    resolve_framed(std::move(text));
  }
};

struct Request {
  std::string name;
  Payload payload;
  std::string window_label;
  std::shared_ptr<Responder> responder;
};

}  // namespace quorla::bindings
