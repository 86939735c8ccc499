/*
 * Builds the table of commands, each entry pairing a description with a handler, and derives the
 * command list from it. The table is made once and kept, which lets the list point into it. Before
 * a handler runs, detail::inject has to have set the vault and quick pane pointers its entry asks
 * for, because handlers dereference them untested. Results then pass through the answer and
 * respond helpers, which turn them into a resolved value or a rejection of the entry's error kind.
 */
#include "src/bindings/command_table.h"

#include <nlohmann/json.hpp>

#include <initializer_list>

#include "src/bindings/define.h"
#include "src/commands/config.h"
#include "src/commands/preferences.h"
#include "src/commands/recovery.h"
#include "src/vault/input_records.h"
#include "src/vault/write_commands.h"

namespace quorla::bindings {

// Paths to dummy vault for development testing.
struct DummyVaultPaths {
  std::string tasks_dir;
  std::string areas_dir;
  std::string projects_dir;
};

}  // namespace quorla::bindings

namespace quorla::records {

// Specialised in quorla::records because a specialisation has to sit in a namespace enclosing its
// template, hence the closing and reopening of bindings around it. It must also stand before the
// first use of the record in type_of or to_json below.
template <>
struct RecordTraits<bindings::DummyVaultPaths> {
  using T = bindings::DummyVaultPaths;
  static constexpr std::string_view name = "DummyVaultPaths";
  static constexpr std::string_view doc = " Paths to dummy vault for development testing";
  static constexpr auto fields = std::tuple{
      field<&T::tasks_dir>("tasks_dir", "tasksDir"),
      field<&T::areas_dir>("areas_dir", "areasDir"),
      field<&T::projects_dir>("projects_dir", "projectsDir"),
  };
};

}  // namespace quorla::records

namespace quorla::bindings {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using T = TypeDesc;

// Takes one string per element. A comma starts a new element, while adjacent literals without one
// join: the third element of save_preferences is written as two literals.
std::string doc(std::initializer_list<const char*> lines) {
  return doc_text(lines);
}

constexpr auto app = Injected::app;
// Naming vm or pane in an entry is what makes inject set c.vault or c.quick_pane. A handler that
// uses one of these pointers without naming it here gets no such guarantee.
constexpr auto vm = Injected::vault_manager;
constexpr auto pane = Injected::quick_pane;
// An entry's error kind is the error type the client is told of, so it has to agree with the way
// the handler rejects: reject_text for text, reject_typed with the matching error object for the
// others.
constexpr auto text_err = ErrorKind::text;
constexpr auto vault_err = ErrorKind::vault;
constexpr auto recovery_err = ErrorKind::recovery;

// Answers a vault result that carries a value. Results of type void go to the overload further
// down, which wins because a plain function is preferred to an equally good template.
template <typename V>
void answer_vault(Responder& responder, const std::expected<V, vault::VaultError>& result) {
  if (!result)
    return reject_typed(responder, vault::vault_error_to_json(result.error()));
  // Records and lists of them are written straight to text: building their JSON objects first
  // cost more than the writing itself on large vaults.
  if constexpr (requires(std::string & out) { vault::append_json(out, *result); }) {
    // Local to this branch, so whatever a failed append_json leaves in it is dropped and the
    // fallback starts from the value again.
    std::string text;
    if (vault::append_json(text, *result))
      return responder.resolve(std::move(text));
    // A text that is not valid UTF-8: the encoder below gives the answer (its error).
  }
  // ordered_json keeps object keys in the order they were inserted, where plain json would sort
  // them.
  respond_value(responder, ordered_json(*result));
}

// A whole list, as the vault keeps its text while it does not change: shared with the answer, no
// copy of it. A text that is not valid UTF-8 takes the path above, for its error.
template <typename List>
void answer_list(Responder& responder, const vault::VaultManager& manager, vault::ListKind kind,
                 List list) {
  // There are three outcomes: an error, a text that can be shared, or an empty handle. Only the
  // last one calls list, so the usual path never builds the list of records for the answer.
  auto text = vault::list_json(manager, kind);
  if (!text)
    return reject_typed(responder, vault::vault_error_to_json(text.error()));
  if (*text)
    return responder.resolve_shared(std::move(*text));
  answer_vault(responder, list(manager));
}

// For vault commands without a result. Success is answered with null, so the request is settled
// either way.
void answer_vault(Responder& responder, const std::expected<void, vault::VaultError>& result) {
  if (!result)
    return reject_typed(responder, vault::vault_error_to_json(result.error()));
  respond_null(responder);
}

// For commands with plain text errors and no result. Those that return a value unpack their result
// in their own handler, as greet does.
void answer_text(Responder& responder, const std::expected<void, std::string>& result) {
  if (!result)
    return reject_text(responder, result.error());
  respond_null(responder);
}

template <typename V>
void answer_recovery(Responder& responder,
                     const std::expected<V, commands::RecoveryError>& result) {
  if (!result)
    return reject_typed(responder, commands::recovery_error_to_json(result.error()));
  // Keeps the else branch from being compiled for void, where *result is no value that json could
  // be made from.
  if constexpr (std::is_void_v<V>) {
    respond_null(responder);
  } else {
    respond_value(responder, json(*result));
  }
}

// Runs a write of the vault where the services put such writes (in the call when they name no
// place).
void write_vault(Call& c, std::function<void()> write) {
  // The write may run after the handler has returned, so the closure must own all it uses: a
  // reference to the Call or to a decoded argument could dangle. It is moved on to spare a copy of
  // what it captured.
  if (c.services.write_vault)
    return c.services.write_vault(std::move(write));
  write();
}

// Greeting, preferences, notifications and recovery files.
void add_app_commands(std::vector<CommandDesc>& t) {
  // The braces hold the name, doc text, injected items, result type, error kind and, where given,
  // the async flag, which is otherwise false. Payload arguments follow in args, and the handler
  // takes them after the Call in the same order and with matching types.
  t.push_back(command({"greet",
                       doc({"Simple greeting command for demonstration purposes."}),
                       {},
                       T::text(),
                       text_err},
                      args(arg<std::string>("name")), [](Call& c, const std::string& name) {
                        auto greeting = commands::greet(name);
                        if (!greeting)
                          return reject_text(c.responder(), greeting.error());
                        // Wrapping the string in json gives respond_value something to dump, and
                        // the page gets a quoted and escaped JSON string.
                        respond_value(c.responder(), json(*greeting));
                      }));
  t.push_back(command({"load_preferences",
                       doc({"Loads user preferences from disk.",
                            "Returns default preferences if the file doesn't exist."}),
                       {app},
                       type_of<commands::AppPreferences>(),
                       text_err,
                       true},
                      [](Call& c) {
                        auto preferences = commands::load_preferences(c.services.environment);
                        if (!preferences)
                          return reject_text(c.responder(), preferences.error());
                        respond_value(c.responder(), commands::preferences_to_json(*preferences));
                      }));
  t.push_back(command({"save_preferences",
                       doc({"Saves user preferences to disk.",
                            "Uses atomic write (temp file + rename) to prevent corruption.",
                            "A file there that could not be read is kept under another name "
                            "first: answers that path, or null."}),
                       {app},
                       T::nullable(T::text()),
                       text_err,
                       true},
                      args(arg<commands::AppPreferences>("preferences")),
                      [](Call& c, const commands::AppPreferences& preferences) {
                        auto saved =
                            commands::save_preferences(c.services.environment, preferences);
                        if (!saved)
                          return reject_text(c.responder(), saved.error());
                        // Two layers are unpacked here: the outer one says whether the save
                        // worked, the inner one whether an earlier file was set aside. An empty
                        // inner value is therefore a success, answered with null, as the nullable
                        // result type declares.
                        if (!*saved)
                          return respond_null(c.responder());
                        respond_value(c.responder(), json((*saved)->string()));
                      }));
  t.push_back(command(
      {"send_native_notification",
       doc({"Sends a native system notification.",
            "On mobile platforms, returns an error as notifications are not yet supported."}),
       {app},
       T::nothing(),
       text_err,
       true},
      args(arg<std::string>("title"), arg<std::optional<std::string>>("body")),
      [](Call& c, const std::string& title, const std::optional<std::string>& body) {
        // inject does not look at the notifier, so its absence has to be caught here, before it is
        // dereferenced.
        if (!c.services.notifier)
          return reject_text(c.responder(), "notifications are not available");
        answer_text(c.responder(),
                    commands::send_native_notification(*c.services.notifier, title, body));
      }));
  // The data argument is declared as json, so it is passed on as it stands, whatever its kind.
  // Only the file name has to be a string.
  t.push_back(command({"save_emergency_data",
                       doc({"Saves emergency data to a JSON file for later recovery.",
                            "Validates filename and enforces a 10MB size limit."}),
                       {app},
                       T::nothing(),
                       recovery_err,
                       true},
                      args(arg<std::string>("filename"), arg<json>("data")),
                      [](Call& c, const std::string& filename, const json& data) {
                        answer_recovery(c.responder(), commands::save_emergency_data(
                                                           c.services.environment, filename, data));
                      }));
  // The content has no fixed record type, so the client is told to expect any JSON value.
  t.push_back(command({"load_emergency_data",
                       doc({"Loads emergency data from a previously saved JSON file.",
                            "Returns FileNotFound if the file doesn't exist."}),
                       {app},
                       T::any_json(),
                       recovery_err,
                       true},
                      args(arg<std::string>("filename")), [](Call& c, const std::string& filename) {
                        answer_recovery(c.responder(), commands::load_emergency_data(
                                                           c.services.environment, filename));
                      }));
  // A command without payload arguments leaves args out and gives its handler straight after the
  // braces.
  t.push_back(command({"cleanup_old_recovery_files",
                       doc({"Removes recovery files older than the retention period.",
                            "Returns the count of removed files."}),
                       {app},
                       T::u32(),
                       recovery_err,
                       true},
                      [](Call& c) {
                        answer_recovery(c.responder(), commands::cleanup_old_recovery_files(
                                                           c.services.environment));
                      }));
}

// The quick pane.
void add_quick_pane_commands(std::vector<CommandDesc>& t) {
  // c.quick_pane is dereferenced untested because pane is among the injected items: without a host
  // the request has already been rejected.
  t.push_back(command(
      {"show_quick_pane",
       doc({"Shows the quick pane window and makes it the key window (for "
            "keyboard input)."}),
       {app, pane},
       T::nothing(),
       text_err},
      [](Call& c) { answer_text(c.responder(), commands::show_quick_pane(*c.quick_pane)); }));
  // Names app but not pane, so that a missing host is not refused by inject. The handler tests the
  // service itself and answers null in both cases.
  t.push_back(command({"dismiss_quick_pane",
                       doc({"Dismisses the quick pane window.",
                            "On macOS, resigns key window status before hiding to avoid "
                            "activating main window."}),
                       {app},
                       T::nothing(),
                       text_err},
                      [](Call& c) {
                        // Nothing to hide: never fails.
                        if (c.services.quick_pane)
                          commands::dismiss_quick_pane(*c.services.quick_pane);
                        respond_null(c.responder());
                      }));
  t.push_back(command(
      {"toggle_quick_pane",
       doc({"Toggles the quick pane window visibility."}),
       {app, pane},
       T::nothing(),
       text_err},
      [](Call& c) { answer_text(c.responder(), commands::toggle_quick_pane(*c.quick_pane)); }));
  // The handler only resolves a constant, so there is no error type to declare.
  t.push_back(command(
      {"get_default_quick_pane_shortcut",
       doc({"Returns the default shortcut constant for frontend use."}),
       {},
       T::text(),
       ErrorKind::none},
      [](Call& c) { respond_value(c.responder(), json(commands::kDefaultQuickPaneShortcut)); }));
  // An absent shortcut and a null one both arrive as an empty optional, so the command cannot tell
  // them apart; either one asks for the default.
  t.push_back(command(
      {"update_quick_pane_shortcut",
       doc({"Updates the global shortcut for the quick pane.", "Pass None to reset to default."}),
       {app, pane},
       T::nothing(),
       text_err},
      args(arg<std::optional<std::string>>("shortcut")),
      [](Call& c, const std::optional<std::string>& shortcut) {
        answer_text(c.responder(), commands::update_quick_pane_shortcut(*c.quick_pane, shortcut));
      }));
}

// The companion tool's configuration, the data directory and the development switches.
void add_environment_commands(std::vector<CommandDesc>& t) {
  // The environment is reached through c.services although app is not listed: inject does nothing
  // for app, so listing it does not change what a handler can use.
  t.push_back(command({"read_cli_config",
                       doc({"Read CLI config from ~/.quorla.json"}),
                       {},
                       type_of<commands::CliConfig>(),
                       ErrorKind::cli_config,
                       true},
                      [](Call& c) {
                        auto config = commands::read_cli_config(c.services.environment);
                        if (!config)
                          return reject_typed(c.responder(),
                                              commands::cli_config_error_to_json(config.error()));
                        respond_value(c.responder(), commands::cli_config_to_json(*config));
                      }));
  t.push_back(command(
      {"get_app_data_dir", doc({"Get the app's data directory path"}), {app}, T::text(), text_err},
      [](Call& c) {
        auto dir = commands::get_app_data_dir(c.services.environment);
        if (!dir)
          return reject_text(c.responder(), dir.error());
        respond_value(c.responder(), json(*dir));
      }));
  t.push_back(command({"open_app_data_dir",
                       doc({"Open the app's data directory in the system file manager"}),
                       {app},
                       T::nothing(),
                       text_err},
                      [](Call& c) {
                        // The opener is dereferenced below, and inject does not test for it, so
                        // this check has to come first.
                        if (!c.services.opener)
                          return reject_text(c.responder(), "no file manager is available");
                        // The opener answers later; the responder is kept until then.
                        commands::open_app_data_dir(c.services.environment, *c.services.opener,
                                                    [responder = c.request.responder](
                                                        std::expected<void, std::string> done) {
                                                      // Works from the captured responder and not from c,
                                                      // which is held only by reference and may be gone
                                                      // when the opener answers.
                                                      answer_text(*responder, done);
                                                    });
                      }));
  t.push_back(command({"is_dev_mode",
                       doc({"Check if running in development mode"}),
                       {},
                       T::boolean(),
                       ErrorKind::none},
                      [](Call& c) { respond_value(c.responder(), json(false)); }));
  t.push_back(
      command({"get_dummy_vault_paths", "", {}, type_of<DummyVaultPaths>(), ErrorKind::none},
              [](Call& c) { respond_value(c.responder(), records::to_json(DummyVaultPaths{})); }));
}

// Initialising the vault and reading from it.
void add_vault_read_commands(std::vector<CommandDesc>& t) {
  // The three directories are all strings, so a swap would compile. Their order, tasks, projects,
  // areas, has to be the same in args, in the handler's parameters and in the call to
  // vault::init_vault. Note that DummyVaultPaths lists areas before projects.
  t.push_back(command(
      {"init_vault",
       doc({"Initialize the vault with the given configuration.",
            "Should be called after preferences are loaded."}),
       {app, vm},
       T::nothing(),
       vault_err},
      args(arg<std::string>("tasks_dir"), arg<std::string>("projects_dir"),
           arg<std::string>("areas_dir"), arg<std::optional<std::vector<std::string>>>("ignore")),
      [](Call& c, std::string tasks, std::string projects, std::string areas,
         std::optional<std::vector<std::string>> ignore) {
        // The handler takes its arguments by value so that they can be moved on without another
        // copy.
        answer_vault(c.responder(),
                     vault::init_vault(*c.vault, std::move(tasks), std::move(projects),
                                       std::move(areas), std::move(ignore), c.services.events));
      }));
  // The vault gives a plain bool here and not an expected, so there is no error branch and the
  // value goes directly to respond_value.
  t.push_back(command(
      {"is_vault_configured",
       doc({"Check if the vault is configured"}),
       {vm},
       T::boolean(),
       ErrorKind::none},
      [](Call& c) { respond_value(c.responder(), json(vault::is_vault_configured(*c.vault))); }));
  // Success carries no data: a page that wants the new state has to ask for the lists again.
  t.push_back(
      command({"refresh_vault",
               doc({"Refresh the vault by re-scanning all directories.",
                    "Call this when receiving the vault-changed event."}),
               {vm},
               T::nothing(),
               vault_err},
              [](Call& c) { answer_vault(c.responder(), vault::refresh_vault(*c.vault)); }));
  // The list kind and the function must name the same list, because the shared text is found by
  // the kind while the fallback calls the function. The same holds for the project and area lists
  // below.
  t.push_back(command({"list_tasks",
                       doc({"Get all tasks from the vault"}),
                       {vm},
                       type_of<std::vector<vault::Task>>(),
                       vault_err},
                      [](Call& c) {
                        answer_list(c.responder(), *c.vault, vault::ListKind::tasks,
                                    vault::list_tasks);
                      }));
  t.push_back(command({"list_projects",
                       doc({"Get all projects from the vault"}),
                       {vm},
                       type_of<std::vector<vault::Project>>(),
                       vault_err},
                      [](Call& c) {
                        answer_list(c.responder(), *c.vault, vault::ListKind::projects,
                                    vault::list_projects);
                      }));
  t.push_back(command({"list_areas",
                       doc({"Get all areas from the vault"}),
                       {vm},
                       type_of<std::vector<vault::Area>>(),
                       vault_err},
                      [](Call& c) {
                        answer_list(c.responder(), *c.vault, vault::ListKind::areas,
                                    vault::list_areas);
                      }));
  // A single entity does not use the text kept for whole lists; answer_vault encodes it anew for
  // each request. The project and area lookups work alike.
  t.push_back(
      command({"get_task", doc({"Get a task by ID"}), {vm}, type_of<vault::Task>(), vault_err},
              args(arg<std::string>("id")), [](Call& c, const std::string& id) {
                answer_vault(c.responder(), vault::get_task(*c.vault, id));
              }));
  t.push_back(command(
      {"get_project", doc({"Get a project by ID"}), {vm}, type_of<vault::Project>(), vault_err},
      args(arg<std::string>("id")), [](Call& c, const std::string& id) {
        answer_vault(c.responder(), vault::get_project(*c.vault, id));
      }));
  t.push_back(
      command({"get_area", doc({"Get an area by ID"}), {vm}, type_of<vault::Area>(), vault_err},
              args(arg<std::string>("id")), [](Call& c, const std::string& id) {
                answer_vault(c.responder(), vault::get_area(*c.vault, id));
              }));
}

// Creating, updating and deleting entities, and reading an entity's file.
void add_vault_write_commands(std::vector<CommandDesc>& t) {
  // The options arrive as one record and are moved into the vault. The answer is the task itself,
  // so the page does not have to fetch it after creating it.
  t.push_back(
      command({"create_task", doc({"Create a new task"}), {vm}, type_of<vault::Task>(), vault_err},
              args(arg<vault::CreateTaskOptions>("options")),
              [](Call& c, vault::CreateTaskOptions options) {
                answer_vault(c.responder(), vault::create_task(*c.vault, std::move(options)));
              }));
  t.push_back(command(
      {"create_project", doc({"Create a new project"}), {vm}, type_of<vault::Project>(), vault_err},
      args(arg<vault::CreateProjectOptions>("options")),
      [](Call& c, vault::CreateProjectOptions options) {
        answer_vault(c.responder(), vault::create_project(*c.vault, std::move(options)));
      }));
  // The closure takes the services' own handle to the manager instead of the raw c.vault, and its
  // own responder and update, because the Call may be gone when the write runs. The handle needs
  // no null test: vm is injected, so a request without a manager never gets this far.
  t.push_back(command(
      {"update_task", doc({"Update an existing task"}), {vm}, type_of<vault::Task>(), vault_err},
      args(arg<vault::TaskUpdate>("update")), [](Call& c, vault::TaskUpdate update) {
        // A note's text is saved while the user types on: its write leaves the main thread.
        write_vault(c, [manager = c.services.vault_manager, responder = c.request.responder,
                        update = std::move(update)] {
          // The closure is not mutable, so its captured update is const here and is passed without
          // being moved.
          answer_vault(*responder, vault::update_task(*manager, update));
        });
      }));
  // Unlike update_task, this runs within the call, so it can use c directly and move the update
  // into the vault.
  t.push_back(
      command({"update_project",
               doc({"Update an existing project"}),
               {vm},
               type_of<vault::Project>(),
               vault_err},
              args(arg<vault::ProjectUpdate>("update")), [](Call& c, vault::ProjectUpdate update) {
                answer_vault(c.responder(), vault::update_project(*c.vault, std::move(update)));
              }));
  t.push_back(command(
      {"delete_task",
       doc({"Delete a task by ID.", "", "If `permanent` is true, the file is permanently deleted.",
            "Otherwise, it's moved to the OS trash/recycle bin."}),
       {vm},
       T::nothing(),
       vault_err},
      args(arg<std::string>("id"), arg<bool>("permanent")),
      [](Call& c, const std::string& id, bool permanent) {
        // A trash supplied by the services takes precedence, and system_trash() is called only
        // when there is none. The choice is made whatever the value of permanent, which is passed
        // along for the vault to act on.
        answer_vault(c.responder(), vault::delete_task(*c.vault, id, permanent,
                                                       c.services.trash ? c.services.trash
                                                                        : vault::system_trash()));
      }));
  // entity_type is plain text that is handed on unchecked by the table. As both arguments are
  // strings, their order has to match in args, in the handler and in the call.
  t.push_back(command({"get_entity_raw_content",
                       doc({"Get raw file content for an entity (task, project, or area) by ID.",
                            "Returns the entire markdown file as a string."}),
                       {vm},
                       T::text(),
                       vault_err},
                      args(arg<std::string>("entity_type"), arg<std::string>("id")),
                      [](Call& c, const std::string& entity_type, const std::string& id) {
                        auto content = vault::get_entity_raw_content(*c.vault, entity_type, id);
                        if (!content)
                          return reject_typed(c.responder(),
                                              vault::vault_error_to_json(content.error()));
                        // Content that is not valid UTF-8 cannot be encoded as a JSON string;
                        // respond_value then rejects the request with the encoder's message.
                        respond_value(c.responder(), json(*content));
                      }));
}

// The order of these calls, and of the entries within each function, is the order of the table and
// so of the command list built from it.
std::vector<CommandDesc> make_table() {
  std::vector<CommandDesc> t;
  // The groups hold 7, 5, 5, 9 and 6 commands, 32 in all, so the vector is allocated once. A
  // number that falls behind costs a reallocation, not an error.
  t.reserve(32);
  add_app_commands(t);
  add_quick_pane_commands(t);
  add_environment_commands(t);
  add_vault_read_commands(t);
  add_vault_write_commands(t);
  return t;
}

}  // namespace

namespace detail {

// Works through the items in order and stops at the first one missing. False means the request has
// already been rejected, so the caller must neither run the handler nor answer again. For {app,
// pane} without a host, app passes, pane rejects and the result is false.
bool inject(const std::vector<Injected>& injected, Call& call) {
  for (Injected kind : injected) {
    switch (kind) {
      case Injected::app:
        // Nothing to set or refuse, as handlers reach the application's parts through
        // call.services.
        break;
      case Injected::vault_manager:
        // A borrowed pointer, good only while the services hold the manager. Work that can outlast
        // the call has to take the handle itself, as update_task does.
        call.vault = call.services.vault_manager.get();
        if (!call.vault) {
          reject_text(call.responder(), "state not managed for field `vaultManager` on command `" +
                                            call.request.name + "`: no VaultManager is registered");
          return false;
        }
        break;
      case Injected::quick_pane:
        // Borrowed in the same way as the vault pointer. Leaving the function at a null one is
        // what allows show, toggle and update to dereference it.
        call.quick_pane = call.services.quick_pane.get();
        if (!call.quick_pane) {
          reject_text(call.responder(), "the quick pane is not available");
          return false;
        }
        break;
    }
  }
  // Also the result for an empty list, as greet has, where no pointer is set.
  return true;
}

}  // namespace detail

const std::vector<CommandDesc>& command_descriptions() {
  // Built on the first call, and once only even if several threads arrive together, as the
  // language guarantees for local statics. It is const from then on, so the addresses of its
  // elements stay the same.
  static const std::vector<CommandDesc> table = make_table();
  return table;
}

// The vault, cli_config and recovery kinds give a type by name only; text and none need no record.
TypeDesc error_type(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::none:
      return T::nothing();
    case ErrorKind::text:
      return T::text();
    case ErrorKind::vault:
      return T::named("VaultError");
    case ErrorKind::cli_config:
      return T::named("CliConfigError");
    case ErrorKind::recovery:
      return T::named("RecoveryError");
  }
  // Reached only by a value outside the enumeration, since every enumerator returns above. A new
  // kind needs its own case, or it would end here as nothing.
  return T::nothing();
}

// Collects the records of arguments, results and errors alike, because some occur in one place
// only: TaskUpdate, for example, is in this table an argument and never a result.
CommandList build_command_list() {
  CommandList list;
  list.entries.reserve(32);
  for (const CommandDesc& command : command_descriptions()) {
    for (const ArgDesc& arg : command.args)
      collect_records(arg.type, list.records);
    collect_records(command.result, list.records);
    collect_records(error_type(command.error), list.records);
    // The address of the table's own element, which stays valid after the loop because the loop
    // variable is a reference. With a copy in its place, the stored pointers would dangle.
    list.entries.push_back(&command);
  }
  return list;
}

}  // namespace quorla::bindings
