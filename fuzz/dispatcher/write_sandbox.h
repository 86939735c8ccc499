// Confines the file-system changes of the calling thread, and of every thread it starts later,
// to a few directory trees with the kernel's Landlock rules: creating, writing, renaming or
// removing anything elsewhere then fails with "Permission denied" instead of happening.
// Reading stays unrestricted.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace quorla::fuzz {

enum class Confinement { confined, unsupported };

// `writable`: trees where every change stays allowed. `devices`: a tree (such as /dev) where
// existing files may be opened for writing but nothing is made or removed. Unsupported when
// the kernel lacks Landlock or its cross-directory rename rule; an error when setting the rules
// up failed.
std::expected<Confinement, std::string> confine_writes(
    const std::vector<std::filesystem::path>& writable, const std::filesystem::path& devices);

}  // namespace quorla::fuzz
