// The permission set: which window may call which shell or extension command, with scopes.
// Command keys are "plugin:" + group + "|" + command. The application's own commands never
// pass through here.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::shell {

// Allowed and denied values (objects such as {"url": "https://*"}) that a command applies itself.
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

struct Grant {
  std::vector<std::string> windows;   // glob patterns over window labels
  std::vector<std::string> webviews;  // glob patterns over web-view labels; empty: any
  std::optional<int> scope_id;
  bool local = true;  // applies to the application's own pages only
};

// What a granted command receives: the scopes of the matching grants and its group's global scope.
struct CallScopes {
  std::vector<Scope> command;
  Scope global;
};

struct PermissionSet {
  std::map<std::string, std::vector<Grant>, std::less<>> granted;
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
  std::map<int, Scope> scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;  // by group, "opener"

  // Allowed with scopes, or the refusal text "Command <key> not allowed by ACL".
  std::expected<CallScopes, std::string> check(std::string_view key, std::string_view window,
                                               std::string_view webview, bool local) const;
};

// The group of a command key: "plugin:opener|open_url" -> "opener"; empty when malformed.
std::string_view command_group(std::string_view key);

// Shell-style glob: '*' any run of characters, '?' one character; the whole text must match.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quorla::shell
