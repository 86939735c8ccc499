// The deep-link extension's side of a launch: its settings, and the links it takes from the
// arguments of a start or of a hand-over. Settings give schemes or an error; the links are the
// arguments, in their order, that are "<scheme>:" of a configured scheme (in any case) followed
// by something without blanks or control characters, and never anything else; the current list
// is the last non-empty one.
//
// Input: byte 0 chooses the settings (bit 0: the application's own, {"desktop": {"schemes":
// ["quorla"]}}; otherwise the JSON text up to the first NUL); then the arguments of launches,
// separated by NUL, with an empty argument ending one launch and starting the next.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/extensions/deep_link/deep_link_urls.h"

namespace {

[[noreturn]] void fail(const char* why, std::string_view text = {}) {
  std::fprintf(stderr, "fuzz_deep_links: %s\n%.*s\n", why, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

bool starts_with_scheme(std::string_view arg, std::string_view scheme) {
  if (arg.size() < scheme.size() + 2 || arg[scheme.size()] != ':')
    return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(arg[i])) !=
        std::tolower(static_cast<unsigned char>(scheme[i])))
      return false;
  }
  return true;
}

bool is_link(std::string_view arg, const std::vector<std::string>& schemes) {
  for (unsigned char c : arg) {
    if (c <= 0x20 || c == 0x7f)
      return false;
  }
  for (const std::string& scheme : schemes) {
    if (starts_with_scheme(arg, scheme))
      return true;
  }
  return false;
}

void check_schemes(const std::vector<std::string>& schemes) {
  for (const std::string& scheme : schemes) {
    bool valid = !scheme.empty() && std::isalpha(static_cast<unsigned char>(scheme[0]));
    for (unsigned char c : scheme)
      valid = valid && (std::isalnum(c) || c == '+' || c == '-' || c == '.');
    if (!valid)
      fail("a scheme that is not a URL scheme was accepted", scheme);
  }
}

void check_links(const std::vector<std::string>& args, const std::vector<std::string>& links,
                 const std::vector<std::string>& schemes) {
  // The links are exactly the arguments that are links, in order.
  std::size_t next = 0;
  for (const std::string& arg : args) {
    if (!is_link(arg, schemes))
      continue;
    if (next == links.size() || links[next] != arg)
      fail("a link was left out or changed", arg);
    ++next;
  }
  if (next != links.size())
    fail("something that is not a link was taken", links[next]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorla::ext::deep_link;
  if (size == 0)
    return 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  nlohmann::json settings = {{"desktop", {{"schemes", {"quorla"}}}}};
  if (!(data[0] & 1)) {
    std::size_t end = rest.find('\0');
    settings = nlohmann::json::parse(rest.substr(0, end), nullptr, false);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (settings.is_discarded())
      return 0;
  }
  auto schemes = deep_link_schemes(settings);
  if (!schemes) {
    if (schemes.error().empty())
      fail("settings were refused without a reason");
    return 0;
  }
  check_schemes(*schemes);

  DeepLinks links(*schemes);
  std::optional<std::vector<std::string>> current;
  std::vector<std::string> args;
  auto launch = [&] {
    auto found = links.accept(args);
    check_links(args, found, *schemes);
    if (filter_deep_links(found, *schemes) != found)
      fail("the links of a list of links are not that list");
    if (!found.empty())
      current = found;
    if (links.current() != current)
      fail("the current links are not the last ones that arrived");
    args.clear();
  };
  while (!rest.empty()) {
    std::size_t end = rest.find('\0');
    std::string_view arg = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (arg.empty())
      launch();
    else
      args.emplace_back(arg);
  }
  launch();
  return 0;
}
