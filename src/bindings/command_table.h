// The one description of the 32 commands of the native side. The dispatcher, the command list
// and the generated TypeScript client are all made from it, so they cannot disagree.
#pragma once

#include <string>
#include <vector>

#include "src/bindings/type_description.h"

namespace quorla::bindings {

// Arguments the native side supplies itself; never read from the payload.
enum class Injected { app, vault_manager };

struct ArgDesc {
  std::string name;  // the parameter's snake_case name
  std::string key;   // its camelCase wire key
  TypeDesc type;
  bool required = true;  // optional ones: absent or null means none
};

enum class ErrorKind { none, text, vault, cli_config, recovery };

struct CommandDesc {
  std::string name;
  std::string doc;
  std::vector<Injected> injected;  // decoded before the payload arguments, in this order
  std::vector<ArgDesc> args;       // payload arguments, in decoding order
  TypeDesc result;
  ErrorKind error = ErrorKind::none;
  bool async = false;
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
