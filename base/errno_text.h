// The operating system's wording of an errno value ("No such file or directory"), the text every
// error message of the app gives for a failed system call.
#pragma once

#include <string>

namespace quorla::base {

// Thread-safe; an unknown value gives "Unknown error N".
std::string errno_text(int error);

}  // namespace quorla::base
