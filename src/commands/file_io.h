// File primitives of the commands. Every file the app reads may be missing, a directory, a FIFO,
// huge or not UTF-8: reading gives an error text for each, never blocks and never reads more
// than its cap. Files the app writes hold user data: directories are made 0700, files 0600.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorla::commands {

// Largest file any command reads.
inline constexpr std::size_t kMaxReadBytes = 10'485'760;

// Creates the directory and every missing parent with mode 0700. An existing directory, also one
// that another thread created meanwhile, is success. Fails with the OS description.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

// The whole regular file's bytes, at most max_bytes of them. Fails with the OS description, or a
// description saying that it is no regular file or too large.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path,
                                                        std::size_t max_bytes = kMaxReadBytes);

// The whole regular file as UTF-8 text, at most max_bytes long. Fails with the OS description,
// or a description saying that it is no regular file, too large or not UTF-8.
std::expected<std::string, std::string> read_text_file(const std::filesystem::path& path,
                                                       std::size_t max_bytes = kMaxReadBytes);

struct ReplaceFailure {
  enum class Stage { write, rename };
  Stage stage;
  std::string description;
  // After a failed rename: why the temporary file could not be removed, if it could not.
  std::optional<std::string> cleanup_failure;
};

// Replaces target with text through temp (base::replace_file: flushed before the rename, the
// directory after it; a new file is 0600, an existing one keeps its mode). Every failure removes
// the temporary file. The write stage covers everything before the rename, the rename stage the
// rename and the directory's flush. Calls for the same temporary file run one at a time in this
// process, so two saves of one file never interleave.
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                                 const std::filesystem::path& temp,
                                                 std::string_view text);

}  // namespace quorla::commands
