// The 32 command handlers: each decodes its arguments in the table's order, calls its command
// and answers once.
#include <nlohmann/json.hpp>

#include "src/bindings/answer.h"
#include "src/bindings/args.h"
#include "src/bindings/dispatcher.h"
#include "src/commands/config.h"
#include "src/commands/preferences.h"
#include "src/commands/recovery.h"
#include "src/vault/input_records.h"
#include "src/vault/write_commands.h"

namespace quorla::bindings {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// The managed vault state, or the rejection that names the missing registration.
vault::VaultManager* vault_state(Request& request, Services& services) {
  // A null return means the rejection has already been sent, so callers must return without
  // answering again. The pointer is borrowed from the services, which keep ownership.
  if (services.vault_manager)
    return services.vault_manager.get();
  reject_text(*request.responder, "state not managed for field `vaultManager` on command `" +
                                      request.name + "`: no VaultManager is registered");
  return nullptr;
}

// Works like vault_state: on null the request has already been answered with a rejection, and the
// caller only has to return.
commands::QuickPaneHost* quick_pane_host(Request& request, Services& services) {
  if (services.quick_pane)
    return services.quick_pane.get();
  reject_text(*request.responder, "the quick pane is not available");
  return nullptr;
}

// Sends a vault result either way: an error as its typed JSON object, a value as JSON. The value's
// path is chosen at compile time, by whether vault::append_json has an overload for T.
template <typename T>
void answer_vault(Responder& responder, const std::expected<T, vault::VaultError>& result) {
  if (!result)
    return reject_typed(responder, vault::vault_error_to_json(result.error()));
  // Records and lists of them are written straight to text: building their JSON objects first
  // cost more than the writing itself on large vaults.
  if constexpr (requires(std::string & out) { vault::append_json(out, *result); }) {
    std::string text;
    // On false, whatever was appended to the local text is dropped and nothing has been sent yet,
    // so falling through to the encoder below still gives a single answer.
    if (vault::append_json(text, *result))
      return responder.resolve(std::move(text));
    // A text that is not valid UTF-8: the encoder below gives the answer (its error).
  }
  // Also the only path for types that append_json does not take. ordered_json keeps the keys in
  // the order the conversion writes them.
  respond_value(responder, ordered_json(*result));
}

// Overload for commands without a result value. Being a non-template it wins over the template for
// expected<void, ...>, whose body could not dereference a void value. Success is answered with
// null.
void answer_vault(Responder& responder, const std::expected<void, vault::VaultError>& result) {
  if (!result)
    return reject_typed(responder, vault::vault_error_to_json(result.error()));
  respond_null(responder);
}

// Counterpart of the void answer_vault for commands whose error is plain text: the page receives a
// string, not a typed object.
void answer_text(Responder& responder, const std::expected<void, std::string>& result) {
  if (!result)
    return reject_text(responder, result.error());
  respond_null(responder);
}

// Wraps a plain decoding function as a Decoder. T is deduced from the function's return type, so a
// call site passes just the function's name, as in record_decoder(vault::task_update_from_json).
template <typename T>
Decoder<T> record_decoder(std::expected<T, std::string> (*decode)(const json&)) {
  return [decode](const json& value) { return decode(value); };
}

// Decoders shared by the handlers below. They have static lifetime, so the lambdas use them
// without capturing them.
const Decoder<std::string> text = decode_text;
const Decoder<bool> boolean = decode_bool;
const Decoder<std::vector<std::string>> text_list = decode_text_list;
const Decoder<json> any = decode_any;

// The handler of a vault command that takes only an id.
template <typename Lookup>
Handler by_id(Lookup lookup) {
  // The lookup is captured by copy because the handler lives on in the table after by_id has
  // returned. The vault is checked before the id: with no vault registered, a request that also
  // lacks its id gets the vault rejection.
  return [lookup](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    auto id = ArgReader(r.name, r.payload).required("id", text);
    if (!id)
      return reject_text(*r.responder, id.error());
    answer_vault(*r.responder, lookup(*manager, *id));
  };
}

}  // namespace

// Builds a new map at each call. In the handlers, a failure answers and returns at once, which
// keeps it to one answer for a request. Argument failures are rejected as text, while vault,
// recovery and CLI config commands reject their own failures as typed objects.
std::map<std::string, Handler> command_handlers() {
  std::map<std::string, Handler> h;

  h["greet"] = [](Request& r, Services&) {
    auto name = ArgReader(r.name, r.payload).required("name", text);
    if (!name)
      return reject_text(*r.responder, name.error());
    auto greeting = commands::greet(*name);
    if (!greeting)
      return reject_text(*r.responder, greeting.error());
    respond_value(*r.responder, json(*greeting));
  };

  // Takes no arguments, so the payload is not looked at and a stray one causes no rejection.
  h["load_preferences"] = [](Request& r, Services& s) {
    auto preferences = commands::load_preferences(s.environment);
    if (!preferences)
      return reject_text(*r.responder, preferences.error());
    respond_value(*r.responder, commands::preferences_to_json(*preferences));
  };

  h["save_preferences"] = [](Request& r, Services& s) {
    // The whole preferences object is decoded before anything is saved; when decoding fails,
    // save_preferences is not called.
    auto preferences =
        ArgReader(r.name, r.payload)
            .required("preferences", record_decoder(commands::preferences_from_value));
    if (!preferences)
      return reject_text(*r.responder, preferences.error());
    answer_text(*r.responder, commands::save_preferences(s.environment, *preferences));
  };

  h["send_native_notification"] = [](Request& r, Services& s) {
    ArgReader args(r.name, r.payload);
    auto title = args.required("title", text);
    if (!title)
      return reject_text(*r.responder, title.error());
    auto body = args.optional("body", text);
    // This tests whether decoding worked, not whether a body was given. A missing body passes the
    // test and reaches the command as an empty optional.
    if (!body)
      return reject_text(*r.responder, body.error());
    // Checked after the arguments, so a request with a bad title is told about the title even when
    // there is no notifier.
    if (!s.notifier)
      return reject_text(*r.responder, "notifications are not available");
    answer_text(*r.responder, commands::send_native_notification(*s.notifier, *title, *body));
  };

  h["save_emergency_data"] = [](Request& r, Services& s) {
    ArgReader args(r.name, r.payload);
    auto filename = args.required("filename", text);
    if (!filename)
      return reject_text(*r.responder, filename.error());
    // Taken as a JSON value without a record decoder, so the shape of the data is not checked
    // against a field table here.
    auto data = args.required("data", any);
    if (!data)
      return reject_text(*r.responder, data.error());
    auto saved = commands::save_emergency_data(s.environment, *filename, *data);
    // From here the error is a typed object, described to the client as RecoveryError, whereas the
    // two argument failures above are plain strings.
    if (!saved)
      return reject_typed(*r.responder, commands::recovery_error_to_json(saved.error()));
    respond_null(*r.responder);
  };

  h["load_emergency_data"] = [](Request& r, Services& s) {
    auto filename = ArgReader(r.name, r.payload).required("filename", text);
    if (!filename)
      return reject_text(*r.responder, filename.error());
    auto data = commands::load_emergency_data(s.environment, *filename);
    if (!data)
      return reject_typed(*r.responder, commands::recovery_error_to_json(data.error()));
    respond_value(*r.responder, *data);
  };

  h["cleanup_old_recovery_files"] = [](Request& r, Services& s) {
    // The command needs only the environment. Its success value is wrapped in json and sent as the
    // result, its failure as the typed recovery error.
    auto removed = commands::cleanup_old_recovery_files(s.environment);
    if (!removed)
      return reject_typed(*r.responder, commands::recovery_error_to_json(removed.error()));
    respond_value(*r.responder, json(*removed));
  };

  h["show_quick_pane"] = [](Request& r, Services& s) {
    // With no host, quick_pane_host has already sent the rejection, so there is no else branch.
    if (auto* host = quick_pane_host(r, s))
      answer_text(*r.responder, commands::show_quick_pane(*host));
  };
  h["dismiss_quick_pane"] = [](Request& r, Services& s) {
    // Does not use quick_pane_host, because that would answer a missing pane with a rejection;
    // here a missing pane counts as already dismissed.
    if (!s.quick_pane)
      return respond_null(*r.responder);  // nothing to hide: never fails
    commands::dismiss_quick_pane(*s.quick_pane);
    respond_null(*r.responder);
  };
  h["toggle_quick_pane"] = [](Request& r, Services& s) {
    if (auto* host = quick_pane_host(r, s))
      answer_text(*r.responder, commands::toggle_quick_pane(*host));
  };
  h["get_default_quick_pane_shortcut"] = [](Request& r, Services&) {
    respond_value(*r.responder, json(commands::kDefaultQuickPaneShortcut));
  };
  h["update_quick_pane_shortcut"] = [](Request& r, Services& s) {
    // The host is resolved before the argument is read, so without a quick pane the answer is the
    // same whether or not the shortcut is valid.
    auto* host = quick_pane_host(r, s);
    if (!host)
      return;
    auto shortcut = ArgReader(r.name, r.payload).optional("shortcut", text);
    if (!shortcut)
      return reject_text(*r.responder, shortcut.error());
    // The decoded value is itself optional: an absent shortcut is passed on as an empty optional,
    // and its meaning is left to the command.
    answer_text(*r.responder, commands::update_quick_pane_shortcut(*host, *shortcut));
  };

  h["read_cli_config"] = [](Request& r, Services& s) {
    auto config = commands::read_cli_config(s.environment);
    if (!config)
      return reject_typed(*r.responder, commands::cli_config_error_to_json(config.error()));
    respond_value(*r.responder, commands::cli_config_to_json(*config));
  };

  h["get_app_data_dir"] = [](Request& r, Services& s) {
    auto dir = commands::get_app_data_dir(s.environment);
    if (!dir)
      return reject_text(*r.responder, dir.error());
    respond_value(*r.responder, json(*dir));
  };
  h["open_app_data_dir"] = [](Request& r, Services& s) {
    // Without an opener the rejection is sent at once, and the callback below is never created.
    if (!s.opener)
      return reject_text(*r.responder, "no file manager is available");
    // The opener answers later; the responder is kept until then.
    commands::open_app_data_dir(s.environment, *s.opener,
                                [responder = r.responder](std::expected<void, std::string> done) {
                                  // The callback holds its own shared pointer to the responder. It
                                  // must not capture r, a reference to a request that may be gone
                                  // by the time the opener reports back.
                                  answer_text(*responder, done);
                                });
  };

  h["is_dev_mode"] = [](Request& r, Services&) { respond_value(*r.responder, json(false)); };
  h["get_dummy_vault_paths"] = [](Request& r, Services&) {
    // ordered_json sends the keys as written: tasksDir, areasDir, projectsDir. Plain json would
    // sort them and put areasDir first.
    ordered_json paths = {{"tasksDir", ""}, {"areasDir", ""}, {"projectsDir", ""}};
    respond_value(*r.responder, paths);
  };

  h["init_vault"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    ArgReader args(r.name, r.payload);
    // Arguments are read one at a time and the first failure is the answer: if projectsDir and
    // areasDir are both missing, only projectsDir is reported. Reordering these reads changes
    // which error the page sees.
    auto tasks = args.required("tasksDir", text);
    if (!tasks)
      return reject_text(*r.responder, tasks.error());
    auto projects = args.required("projectsDir", text);
    if (!projects)
      return reject_text(*r.responder, projects.error());
    auto areas = args.required("areasDir", text);
    if (!areas)
      return reject_text(*r.responder, areas.error());
    auto ignore = args.optional("ignore", text_list);
    if (!ignore)
      return reject_text(*r.responder, ignore.error());
    // The three directories are passed by position and are all strings, so swapping two would
    // still compile. Here the order is tasks, projects, areas, unlike the order of keys in
    // get_dummy_vault_paths.
    answer_vault(*r.responder, vault::init_vault(*manager, *tasks, *projects, *areas,
                                                 std::move(*ignore), s.events));
  };
  h["is_vault_configured"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    // An unconfigured vault is a normal answer carried in the result; the rejection above is only
    // for a VaultManager that was never registered.
    respond_value(*r.responder, json(vault::is_vault_configured(*manager)));
  };
  h["refresh_vault"] = [](Request& r, Services& s) {
    if (auto* manager = vault_state(r, s))
      answer_vault(*r.responder, vault::refresh_vault(*manager));
  };
  h["list_tasks"] = [](Request& r, Services& s) {
    // The three list commands read no arguments. Their results go through answer_vault, which
    // writes them straight to text where append_json supports the type.
    if (auto* manager = vault_state(r, s))
      answer_vault(*r.responder, vault::list_tasks(*manager));
  };
  h["list_projects"] = [](Request& r, Services& s) {
    if (auto* manager = vault_state(r, s))
      answer_vault(*r.responder, vault::list_projects(*manager));
  };
  h["list_areas"] = [](Request& r, Services& s) {
    if (auto* manager = vault_state(r, s))
      answer_vault(*r.responder, vault::list_areas(*manager));
  };
  // The three lookups differ only in the vault function called; by_id supplies the vault check,
  // the decoding of the id and the answer.
  h["get_task"] =
      by_id([](vault::VaultManager& m, const std::string& id) { return vault::get_task(m, id); });
  h["get_project"] = by_id(
      [](vault::VaultManager& m, const std::string& id) { return vault::get_project(m, id); });
  h["get_area"] =
      by_id([](vault::VaultManager& m, const std::string& id) { return vault::get_area(m, id); });

  h["create_task"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    // The arguments sit under a single key, "options", and are decoded as one record, so a failure
    // in a field inside it is still answered as one text rejection.
    auto options = ArgReader(r.name, r.payload)
                       .required("options", record_decoder(vault::create_task_options_from_json));
    if (!options)
      return reject_text(*r.responder, options.error());
    // The options are moved out, so they must not be read after this call.
    answer_vault(*r.responder, vault::create_task(*manager, std::move(*options)));
  };
  h["create_project"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    auto options =
        ArgReader(r.name, r.payload)
            .required("options", record_decoder(vault::create_project_options_from_json));
    if (!options)
      return reject_text(*r.responder, options.error());
    answer_vault(*r.responder, vault::create_project(*manager, std::move(*options)));
  };
  h["update_task"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    // Same steps as create_task, but the key is "update". Decoding finishes before the vault is
    // called, so a malformed update changes nothing.
    auto update = ArgReader(r.name, r.payload)
                      .required("update", record_decoder(vault::task_update_from_json));
    if (!update)
      return reject_text(*r.responder, update.error());
    answer_vault(*r.responder, vault::update_task(*manager, std::move(*update)));
  };
  h["update_project"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    auto update = ArgReader(r.name, r.payload)
                      .required("update", record_decoder(vault::project_update_from_json));
    if (!update)
      return reject_text(*r.responder, update.error());
    answer_vault(*r.responder, vault::update_project(*manager, std::move(*update)));
  };
  h["delete_task"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    ArgReader args(r.name, r.payload);
    auto id = args.required("id", text);
    if (!id)
      return reject_text(*r.responder, id.error());
    // Required on purpose of the contract: a request that leaves out permanent is rejected, not
    // treated as false, and the vault is not touched.
    auto permanent = args.required("permanent", boolean);
    if (!permanent)
      return reject_text(*r.responder, permanent.error());
    // A trash supplied in the services takes precedence; the system trash is used only when none
    // is set.
    answer_vault(*r.responder, vault::delete_task(*manager, *id, *permanent,
                                                  s.trash ? s.trash : vault::system_trash()));
  };
  h["get_entity_raw_content"] = [](Request& r, Services& s) {
    auto* manager = vault_state(r, s);
    if (!manager)
      return;
    ArgReader args(r.name, r.payload);
    auto entity_type = args.required("entityType", text);
    if (!entity_type)
      return reject_text(*r.responder, entity_type.error());
    auto id = args.required("id", text);
    if (!id)
      return reject_text(*r.responder, id.error());
    // entityType is passed on as text with no check of its value in this handler. A failure comes
    // back as a typed vault error, like those sent by answer_vault.
    auto content = vault::get_entity_raw_content(*manager, *entity_type, *id);
    if (!content)
      return reject_typed(*r.responder, vault::vault_error_to_json(content.error()));
    respond_value(*r.responder, json(*content));
  };

  return h;
}

}  // namespace quorla::bindings
