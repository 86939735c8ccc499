/*
 * Decides whether a URL or path may be opened. Both checks first refuse malformed text, then run
 * the value through the same matching over all scopes, with a message that tells the two refusals
 * apart.
 */
#include "platform/extensions/opener/scope.h"

#include <fnmatch.h>
#include <glib.h>

#include <algorithm>

namespace quorla::ext::opener {
namespace {

bool allowed(std::string_view value, const std::vector<Patterns>& scopes) {
  bool any_allow = false;
  for (const Patterns& scope : scopes) {
    for (const std::string& pattern : scope.deny) {
      if (glob_matches(pattern, value)) {
        return false;
      }
    }
    any_allow =
        any_allow || std::any_of(scope.allow.begin(), scope.allow.end(),
                                 [&](const std::string& p) { return glob_matches(p, value); });
  }
  return any_allow;
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast, a UTF-8 byte such as 0xC3 would be negative where char is signed and count
    // as a control character.
    auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  // A NUL inside either text would cut it short: such a value matches nothing.
  if (pattern.find('\0') != std::string_view::npos || text.find('\0') != std::string_view::npos) {
    return false;
  }
  // FNM_NOESCAPE makes a backslash an ordinary character, while '?' and '[...]' stay special.
  // Adding FNM_PATHNAME would stop '*' at a slash.
  return fnmatch(std::string(pattern).c_str(), std::string(text).c_str(), FNM_NOESCAPE) == 0;
}

std::expected<void, std::string> check_url(std::string_view url,
                                           const std::vector<Patterns>& scopes) {
  std::string text(url);
  // The NUL test has to precede g_uri_is_valid, which reads only up to the first NUL.
  if (text.find('\0') != std::string::npos || has_control_character(text) ||
      !g_uri_is_valid(text.c_str(), G_URI_FLAGS_ENCODED, nullptr)) {
    return std::unexpected(std::string("Not a valid url"));
  }
  if (!allowed(url, scopes)) {
    return std::unexpected("Not allowed to open url " + text);
  }
  return {};
}

std::expected<void, std::string> check_path(std::string_view path,
                                            const std::vector<Patterns>& scopes) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
    return std::unexpected("Not an absolute path: " + std::string(path));
  }
  if (!allowed(path, scopes)) {
    return std::unexpected("Not allowed to open path " + std::string(path));
  }
  return {};
}

}  // namespace quorla::ext::opener
