// Files the app writes itself: vault notes, preferences, recovery documents, the window state.
// Each is replaced whole through a temporary file beside it that is flushed to the disk before
// the rename, and the directory is flushed after it, so that after a crash or a power loss the
// path holds the old content or the new one, never a part of it or nothing. A file that exists
// keeps its mode and, where the process may set it, its owner. The temporary file is never
// readable by more users than the file it becomes: it is made owner-only and given the target's
// mode before any content is in it. A name that is a symbolic link to a file is written
// through, except by an exclusive write: the file it names is replaced (its temporary file made
// beside it) and the link stays. Nothing here logs; failures are errno values, worded by the
// callers.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace quorla::base {

// How a file that does not exist yet is created.
enum class NewFileMode {
  from_umask,    // 0666 less the process's umask, as any editor creates a note
  private_file,  // 0600 whatever the umask: the app's own data
};

// How the replacement is made: the mode of a new file, or one mode whatever the target had.
struct ReplaceOptions {
  NewFileMode new_file = NewFileMode::from_umask;
  // Given, the new content gets this mode even where the target had another (an executable
  // installed over an older one is 0755).
  std::optional<unsigned> mode;
  // Publish the new file only under a name that nothing holds: a file another program made
  // there meanwhile is never replaced, and the write fails at the rename stage with EEXIST.
  bool exclusive = false;
  // Given, the new content was made from these bytes of the target and takes its place only over
  // them: a version another program put there since they were read (by a rename or in place, or
  // a removal) stays as it is, and the write fails at the stage `target_changed` with nothing of
  // it left. The bytes must outlive the call; an exclusive write does not look at them.
  std::optional<std::string_view> made_from;
  // Called once the content is written and flushed, right before it takes the target's name.
  std::function<void()> before_publish;
};

struct ReplaceFailure {
  enum class Stage {
    write,           // creating, filling or closing the temporary file
    sync,            // flushing the temporary file to the disk
    rename,          // moving it over the target
    target_changed,  // the target no longer held `made_from`: it is as the other program left it
    sync_directory,  // flushing the directory after the rename: the new content is in place
  };
  Stage stage;
  int error;  // 0 for target_changed
  // Why the temporary file could not be removed after the failure, if it could not.
  std::optional<int> cleanup_error;
  // The one system call that failed, for callers that word each one apart.
  enum class Step { open, attributes, write, sync, close, rename, sync_directory };
  Step step = Step::open;
};

// Writes `content` to `temporary` (created or truncated), gives it the target's mode and owner
// or, for a new target, `mode`, flushes it, renames it over `target` and flushes the directory.
// Before the rename every failure removes the temporary file and leaves the target untouched.
// With `made_from` the publish is an exchange of the two names, undone when the file that left
// the target's name is not the one the content was made from; where the file system cannot
// exchange names, the target is compared right before a plain rename instead.
// A directory that cannot be opened or does not support flushing is not flushed.
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                                 const std::filesystem::path& temporary,
                                                 std::string_view content, NewFileMode mode);
std::expected<void, ReplaceFailure> replace_file(const std::filesystem::path& target,
                                                 const std::filesystem::path& temporary,
                                                 std::string_view content,
                                                 const ReplaceOptions& options);

// The same through a temporary file of a new name: `temporary_template` ends in "XXXXXX", which
// mkostemp replaces. Answers the name the temporary file had.
std::expected<std::filesystem::path, ReplaceFailure> replace_file_through_unique(
    const std::filesystem::path& target, const std::filesystem::path& temporary_template,
    std::string_view content, const ReplaceOptions& options);

// Creates the directory and every missing parent with mode 0700. An existing directory, also one
// that another thread made meanwhile, is success. Fails with the errno of the failing step.
std::expected<void, int> create_private_directories(const std::filesystem::path& dir);

}  // namespace quorla::base
