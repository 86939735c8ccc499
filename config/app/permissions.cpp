// The permission set: which window may call which shell or extension command. The
// application's own commands are not in it.
#include <initializer_list>
#include <string_view>

#include "config/app/context.h"

namespace quorla::config {

namespace {

// A row owns nothing: it views its texts and lists, and copying an initializer_list does not copy
// its elements. Rows therefore need literals and lists with static storage, as the namespace-scope
// table gives them.
struct Row {
  std::string_view group;
  std::initializer_list<const char*> windows;
  std::initializer_list<const char*> commands;
};

// With "= {...}" auto deduces std::initializer_list<const char*>, even for one element, so the
// same constant fits both Row::windows and grant_for().
constexpr auto kMain = {"main"};
constexpr auto kBoth = {"main", "quick-pane"};

// A group may have several rows when its commands differ in windows: "set_focus" of "window" goes
// to both windows, "close" to main alone, and "hide" and "show" to the quick pane alone. Moving a
// command between such rows changes who may call it.
const std::initializer_list<Row> kGrants = {
    {"app",
     kBoth,
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "version"}},
    {"clipboard-manager", kMain, {"write_text"}},
    {"deep-link", kMain, {"get_current"}},
    {"dialog", kMain, {"ask", "confirm", "message", "open", "save"}},
    {"event", kBoth, {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     kMain,
     {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "scope-app-index", "scope-app-recursive"}},
    {"image", kBoth, {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"log", kMain, {"log"}},
    {"menu",
     kBoth,
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"notification",
     kMain,
     {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
      "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
      "register_action_types", "register_listener", "remove_active", "request_permission", "show"}},
    {"opener", kMain, {"reveal_item_in_dir"}},
    {"os", kMain, {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
    {"path",
     kBoth,
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"process", kMain, {"exit", "restart"}},
    {"resources", kBoth, {"close"}},
    {"tray",
     kBoth,
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"updater", kMain, {"check", "download", "download_and_install", "install"}},
    {"webview", kMain, {"create_webview_window"}},
    {"webview",
     kBoth,
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window-state", kMain, {"filename", "restore_state", "save_window_state"}},
    {"window",
     kBoth,
     {"available_monitors",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "theme",
      "title"}},
    {"window",
     kMain,
     {"close", "maximize", "minimize", "set_fullscreen", "start_dragging", "toggle_maximize",
      "unminimize"}},
    {"window", kBoth, {"set_focus"}},
    {"window", {"quick-pane"}, {"hide", "show"}},
};

// These ids tie a grant to its entry in set.scopes, so they must stay distinct and each needs an
// entry there.
constexpr int kOpenPathScope = 1;
constexpr int kObsidianScope = 2;

// key("fs", "exists") gives "plugin:fs|exists". Nothing is escaped, so a group containing "|"
// would make the key ambiguous.
std::string key(std::string_view group, std::string_view command) {
  return "plugin:" + std::string(group) + "|" + std::string(command);
}

// The result always holds exactly one grant covering all the given windows, which lets
// permission_set() append it or take its front() without an emptiness check. Leaving out the scope
// yields a grant that names no scope id.
std::vector<shell::Grant> grant_for(std::initializer_list<const char*> windows,
                                    std::optional<int> scope = std::nullopt) {
  return {shell::Grant{{windows.begin(), windows.end()}, {}, scope, true}};
}

}  // namespace

// Expands the table into one map entry per command, then adds the two opener commands that need
// scope ids, which a Row cannot express, and finally defines the scopes those ids refer to.
shell::PermissionSet permission_set() {
  shell::PermissionSet set;
  for (const auto& row : kGrants) {
    for (const char* command : row.commands) {
      // operator[] creates the list on first use and the insert below appends, so a command listed
      // in two rows of a group would keep both grants instead of the later one winning.
      auto& grants = set.granted[key(row.group, command)];
      auto added = grant_for(row.windows);
      grants.insert(grants.end(), added.begin(), added.end());
    }
  }
  // Assignment replaces whatever the loop stored under this key. Nothing is lost, because the
  // "opener" row lists only "reveal_item_in_dir"; an "open_path" added there would be overwritten
  // here.
  set.granted[key("opener", "open_path")] = grant_for(kMain, kOpenPathScope);
  // open_url: one entry without a scope, one limited to the note application's links.
  auto& open_url = set.granted[key("opener", "open_url")];
  // Assign first, then append: in the other order this assignment would discard the scoped grant.
  // The list ends with two grants for main, the first without a scope and the second with id 2.
  open_url = grant_for(kMain);
  open_url.push_back(grant_for(kMain, kObsidianScope).front());

  set.scopes[kOpenPathScope] = {{{{"path", "**"}}}, {}};
  // The global "opener" patterns below do not include this scheme, so this scope is the one place
  // that lists it.
  set.scopes[kObsidianScope] = {{{{"url", "obsidian://*"}}}, {}};
  // Creates the "fs" key with an empty value, so a lookup finds an entry rather than none.
  set.global_scopes["fs"] = {};
  // Each pattern is an entry of its own with a single "url" field; a further scheme needs another
  // entry, not a second "url" in an existing one.
  set.global_scopes["opener"] = {
      {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
      {}};
  return set;
}

}  // namespace quorla::config
