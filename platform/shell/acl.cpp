/*
 * Decides whether a window may call a command and gathers the scopes that go with the permission.
 * A call is tested against the denials for its key first and then against the grants, both by the
 * same matching of window, web view and page origin. The permission maps are only read here.
 */
#include "platform/shell/acl.h"

#include <algorithm>

namespace quorla::shell {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one backtrack point for the last '*'.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // Let the last star take one more character and try again from there. With "a*bc" on "abbc",
      // the star first takes nothing, "c" fails against the second "b", the star then takes the
      // first "b", and the rest matches.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

std::string_view command_group(std::string_view key) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!key.starts_with(kPrefix))
    return {};
  key.remove_prefix(kPrefix.size());
  auto bar = key.find('|');
  // Both sides of the bar must be non-empty: "plugin:opener", "plugin:|open_url" and
  // "plugin:opener|" all give an empty group.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == key.size())
    return {};
  return key.substr(0, bar);
}

namespace {

bool applies(const Grant& grant, std::string_view window, std::string_view webview, bool local) {
  if (grant.local && !local)
    return false;
  // An empty window list matches no window, unlike an empty web-view list, which matches every web
  // view.
  bool window_ok = std::ranges::any_of(
      grant.windows, [&](const std::string& pattern) { return glob_match(pattern, window); });
  if (!window_ok)
    return false;
  return grant.webviews.empty() ||
         std::ranges::any_of(grant.webviews, [&](const std::string& pattern) {
           return glob_match(pattern, webview);
         });
}

}  // namespace

std::expected<CallScopes, std::string> PermissionSet::check(std::string_view key,
                                                            std::string_view window,
                                                            std::string_view webview,
                                                            bool local) const {
  auto refusal = [&] {
    return std::unexpected("Command " + std::string(key) + " not allowed by ACL");
  };
  // One matching denial refuses the call, whatever the grants say.
  if (auto it = denied.find(key); it != denied.end()) {
    if (std::ranges::any_of(it->second,
                            [&](const Grant& g) { return applies(g, window, webview, local); })) {
      return refusal();
    }
  }
  auto it = granted.find(key);
  if (it == granted.end())
    return refusal();
  CallScopes out;
  bool any = false;
  for (const auto& grant : it->second) {
    if (!applies(grant, window, webview, local))
      continue;
    any = true;
    if (grant.scope_id) {
      if (auto scope = scopes.find(*grant.scope_id); scope != scopes.end()) {
        out.command.push_back(scope->second);
      }
    }
  }
  if (!any)
    return refusal();
  if (auto global = global_scopes.find(command_group(key)); global != global_scopes.end()) {
    out.global = global->second;
  }
  return out;
}

}  // namespace quorla::shell
