// Writes the pages' typed client (ui/shared/bindings.ts) from the command list: one method per
// command in list order, and a type for every named record.
#pragma once

#include <string>

#include "src/bindings/command_table.h"

namespace quorla::bindings {

std::string generate_typescript(const CommandList& list);

// "get_task" -> "getTask"
std::string camel_case(const std::string& snake);

}  // namespace quorla::bindings
