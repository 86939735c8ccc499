// Texts of the commands: counting characters, and paths as texts (lossy UTF-8 decoding).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quorla::commands {

// Number of Unicode scalar values; for text that is not valid UTF-8, the number of lead bytes.
std::size_t count_scalar_values(std::string_view text);

// The path's bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string path_to_text(const std::filesystem::path& path);

// The path's debug form: its text between double quotes, quotes and backslashes escaped.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace quorla::commands
