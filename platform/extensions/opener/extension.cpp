/*
 * Builds the commands through which a page opens URLs and paths or shows files in their folders.
 * Each command follows one path: read the arguments from the call's JSON, refuse malformed ones,
 * then pass the value to launch.h together with a callback that settles the reply. The two open
 * commands also refuse a named program and match the value against the call's scopes before
 * anything is launched. Every early return rejects the reply, so the page gets an answer on those
 * paths too.
 */
#include "platform/extensions/opener/extension.h"

#include "platform/extensions/opener/launch.h"
#include "platform/extensions/opener/scope.h"

namespace quorla::ext::opener {
namespace {

using nlohmann::json;

// The patterns under `key` ("url" or "path") of the call's command scopes and group scope.
std::vector<Patterns> patterns(const shell::CallScopes& scopes, const char* key) {
  auto collect = [key](const std::vector<json>& values) {
    std::vector<std::string> out;
    for (const json& value : values) {
      auto it = value.is_object() ? value.find(key) : value.end();
      if (value.is_object() && it != value.end() && it->is_string()) {
        out.push_back(it->get<std::string>());
      }
    }
    return out;
  };
  std::vector<Patterns> out;
  for (const shell::Scope& scope : scopes.command) {
    out.push_back({collect(scope.allow), collect(scope.deny)});
  }
  // The group scope becomes one more entry of the list. Its place does not matter, because a
  // denied pattern in any entry wins.
  out.push_back({collect(scopes.global.allow), collect(scopes.global.deny)});
  return out;
}

// A missing key and a value of another type both give nullopt, so callers report them with the
// same message.
std::optional<std::string> text(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

std::string invalid(const char* key, const char* command) {
  return std::string("invalid args `") + key + "` for command `" + command + "`";
}

// The page may not pick the program that opens a value.
bool names_a_program(const json& args) {
  // An explicit null counts as absent; any other value, even an empty string, counts as naming a
  // program.
  auto it = args.find("with");
  return it != args.end() && !it->is_null();
}

// Adapts a reply to Done: success resolves with null, failure rejects with the error text. The
// reply is captured by value because the launch finishes after the command has returned.
Done answer(shell::Reply reply) {
  return [reply](std::expected<void, std::string> result) {
    if (result) {
      reply.resolve(json(nullptr));
    } else {
      reply.reject_text(result.error());
    }
  };
}

}  // namespace

shell::Extension opener_extension() {
  shell::Extension extension;
  extension.name = "opener";
  extension.commands["open_url"] = [](shell::App&, shell::PluginCall call, shell::Reply reply) {
    auto url = text(call.args, "url");
    if (!url) {
      return reply.reject_text(invalid("url", "open_url"));
    }
    if (names_a_program(call.args)) {
      return reply.reject_text("Opening with a named program is not allowed");
    }
    // The scopes are matched against the same string that is opened below; a change made to it
    // between the two steps would escape the check.
    if (auto allowed = check_url(*url, patterns(call.scopes, "url")); !allowed) {
      return reply.reject_text(allowed.error());
    }
    open_uri(*url, answer(reply));
  };
  extension.commands["open_path"] = [](shell::App&, shell::PluginCall call, shell::Reply reply) {
    auto path = text(call.args, "path");
    if (!path) {
      return reply.reject_text(invalid("path", "open_path"));
    }
    if (names_a_program(call.args)) {
      return reply.reject_text("Opening with a named program is not allowed");
    }
    if (auto allowed = check_path(*path, patterns(call.scopes, "path")); !allowed) {
      return reply.reject_text(allowed.error());
    }
    open_path(*path, answer(reply));
  };
  extension.commands["reveal_item_in_dir"] = [](shell::App&, shell::PluginCall call,
                                                shell::Reply reply) {
    auto paths = call.args.find("paths");
    if (paths == call.args.end() || !paths->is_array() || paths->empty()) {
      return reply.reject_text(invalid("paths", "reveal_item_in_dir"));
    }
    std::vector<std::string> items;
    for (const json& path : *paths) {
      // One entry that is not a string rejects the whole call before any item is shown.
      if (!path.is_string()) {
        return reply.reject_text(invalid("paths", "reveal_item_in_dir"));
      }
      items.push_back(path.get<std::string>());
    }
    reveal_items(items, answer(reply));
  };
  return extension;
}

}  // namespace quorla::ext::opener
