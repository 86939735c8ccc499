// The one description of the 32 commands of the native side: each command's name, doc text,
// arguments, result and error, and the handler that runs it. The dispatcher, the command list
// and the generated TypeScript client are all made from it, so they cannot disagree; a
// command's handler receives its arguments decoded by the table's own description of them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/bindings/request.h"
#include "src/bindings/services.h"
#include "src/bindings/type_description.h"

namespace quorla::bindings {

// What the native side supplies a handler itself; never read from the payload. Resolved in this
// order, before the payload's arguments are decoded.
enum class Injected {
  app,            // the application's services and directories
  vault_manager,  // the managed vault state: refused when none is registered
  quick_pane,     // the quick pane's host: refused when there is none
};

struct ArgDesc {
  std::string name;  // the parameter's snake_case name
  std::string key;   // its camelCase wire key
  TypeDesc type;
  bool required = true;  // optional ones: absent or null means none
};

enum class ErrorKind { none, text, vault, cli_config, recovery };

// Runs one command: resolves what is injected, decodes the arguments, calls the command and
// answers through the request.
using Handler = std::function<void(Request& request, Services& services)>;

struct CommandDesc {
  std::string name;
  std::string doc;
  std::vector<Injected> injected;
  std::vector<ArgDesc> args;  // payload arguments, in decoding order
  TypeDesc result;
  ErrorKind error = ErrorKind::none;
  bool async = false;
  Handler handler;
};

// The 32 commands in the command list's order.
const std::vector<CommandDesc>& command_descriptions();

// The error side of a command as a type (text or a named record); nothing for ErrorKind::none.
TypeDesc error_type(ErrorKind kind);

// The command list: the entries and the registry of every named record they refer to.
struct CommandList {
  std::vector<const CommandDesc*> entries;
  RecordRegistry records;
};
CommandList build_command_list();

}  // namespace quorla::bindings
