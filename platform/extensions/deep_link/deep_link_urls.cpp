/*
 * Reads the URL schemes out of the settings and picks the launch arguments that are links of them.
 * The schemes are checked once, while the settings are read, and matching then relies on them
 * being non-empty. DeepLinks keeps them unchanged and guards just the current list with its mutex,
 * so filtering runs without the lock.
 */
#include "platform/extensions/deep_link/deep_link_urls.h"

#include <algorithm>
#include <cctype>

namespace quorla::ext::deep_link {
namespace {

bool valid_scheme(const std::string& s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0])))
    return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_link_of(const std::string& arg, const std::string& scheme) {
  // The length test also keeps the index in range. For the scheme "quorla", "quorla:" has 7
  // characters and fails 7 <= 7, while "quorla:x" has 8 and goes on.
  if (arg.size() <= scheme.size() + 1 || arg[scheme.size()] != ':')
    return false;
  if (!same_text_ignoring_case(std::string_view(arg).substr(0, scheme.size()), scheme))
    return false;
  return std::none_of(arg.begin(), arg.end(), [](char c) {
    // Without the cast, bytes above 0x7f could be negative where char is signed, and non-ASCII
    // links would be dropped as control characters.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

}  // namespace

std::expected<std::vector<std::string>, std::string> deep_link_schemes(
    const nlohmann::json& settings) {
  if (settings.is_null())
    return std::vector<std::string>{};
  const char* shape = "expected {\"desktop\": {\"schemes\": [texts]}}";
  if (!settings.is_object())
    return std::unexpected(shape);
  auto desktop = settings.find("desktop");
  // A missing "desktop" or "schemes" means no schemes, but one that is present with the value null
  // is an error.
  if (desktop == settings.end())
    return std::vector<std::string>{};
  if (!desktop->is_object())
    return std::unexpected(shape);
  auto list = desktop->find("schemes");
  if (list == desktop->end())
    return std::vector<std::string>{};
  if (!list->is_array())
    return std::unexpected(shape);
  std::vector<std::string> schemes;
  for (const auto& item : *list) {
    // One bad entry fails the whole list.
    if (!item.is_string() || !valid_scheme(item.get<std::string>()))
      return std::unexpected("invalid URL scheme " + item.dump());
    schemes.push_back(item.get<std::string>());
  }
  return schemes;
}

std::vector<std::string> filter_deep_links(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    if (std::any_of(schemes.begin(), schemes.end(),
                    [&](const std::string& scheme) { return is_link_of(arg, scheme); }))
      links.push_back(arg);
  }
  return links;
}

std::vector<std::string> DeepLinks::accept(const std::vector<std::string>& args) {
  auto links = filter_deep_links(args, schemes_);
  // A launch without links leaves the earlier list in place.
  if (!links.empty()) {
    std::lock_guard lock(mutex_);
    current_ = links;
  }
  return links;
}

std::optional<std::vector<std::string>> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace quorla::ext::deep_link
