// Restarting the application in place: the executable and arguments are taken when the
// process starts, so that a restart after an update runs the new file at the same path (the
// running image's own link then points at the replaced file).
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorla::ext::process {

struct Invocation {
  std::filesystem::path executable;
  std::vector<std::string> arguments;  // argv, the program name first
};

// This process's executable path and arguments, read from /proc/self.
std::expected<Invocation, std::string> current_invocation();

// Replaces this process with a new run of `invocation` (execv). Descriptors other than the
// standard three are closed on exec. Returns only on failure.
std::string restart(const Invocation& invocation);

}  // namespace quorla::ext::process
