#include "platform/shell/ipc.h"

#include <algorithm>

namespace quorla::shell {

namespace {

// Deepest nesting of arrays and objects, scanning outside strings; stops early past `limit`.
std::size_t nesting_depth(std::string_view text, std::size_t limit) {
  std::size_t depth = 0, deepest = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit)
        return deepest;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The parse that builds the value, stopped as soon as it goes deeper than `limit`: the nesting
// is then known to be too deep without a scan of its own.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<nlohmann::json> {
 public:
  BoundedBuilder(nlohmann::json& result, std::size_t limit)
      : json_sax_dom_parser(result, /*allow_exceptions_=*/false), limit_(limit) {}

  bool start_object(std::size_t size) {
    return ++depth_ <= limit_ && json_sax_dom_parser::start_object(size);
  }
  bool start_array(std::size_t size) {
    return ++depth_ <= limit_ && json_sax_dom_parser::start_array(size);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

 private:
  std::size_t limit_;
  std::size_t depth_ = 0;
};

bool is_page_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 &&
         std::ranges::all_of(id, [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

}  // namespace

std::expected<Message, std::string> parse_message(std::string_view text) {
  if (text.size() > kMaxMessageBytes)
    return std::unexpected("request too large");
  // The request object itself adds one level. Only a text that did not parse is scanned for
  // its nesting, so that one too deep is refused as such wherever its JSON goes wrong.
  nlohmann::json value;
  BoundedBuilder builder(value, kMaxMessageDepth + 1);
  if (!nlohmann::json::sax_parse(text, &builder) || builder.is_errored()) {
    if (nesting_depth(text, kMaxMessageDepth + 1) > kMaxMessageDepth + 1)
      return std::unexpected("request nested too deeply");
    return std::unexpected("request is not valid JSON");
  }
  if (!value.is_object())
    return std::unexpected("request is not an object");
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty() ||
      cmd->get_ref<const std::string&>().size() > 256) {
    return std::unexpected("request has no command name");
  }
  auto page = value.find("page");
  if (page == value.end() || !page->is_string() ||
      !is_page_id(page->get_ref<const std::string&>())) {
    return std::unexpected("request has no page id");
  }
  Message message{std::move(cmd->get_ref<std::string&>()), nlohmann::json::object(),
                  std::move(page->get_ref<std::string&>())};
  // A payload that is not an object is the command's to judge: it has none of the keys a
  // command looks for.
  if (auto args = value.find("args"); args != value.end() && !args->is_null())
    message.args = std::move(*args);
  return message;
}

std::string ok_envelope(std::string_view json_value) {
  std::string out;
  out.reserve(kOkEnvelopeStart.size() + json_value.size() + 1);
  out += kOkEnvelopeStart;
  out += json_value;
  out += kEnvelopeEnd;
  return out;
}

std::string err_envelope(std::string_view json_value) {
  std::string out;
  out.reserve(json_value.size() + 9);
  out += "{\"err\":";
  out += json_value;
  out += '}';
  return out;
}

std::string err_text_envelope(std::string_view message) {
  return err_envelope(nlohmann::json(std::string(message))
                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace quorla::shell
