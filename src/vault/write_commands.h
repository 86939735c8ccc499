// The vault commands that change files: create and update tasks and projects, delete tasks.
// Once its checks have passed, each tells the record of own writes which file it is writing and,
// after the write, what the file holds (or that it is gone), so that the watcher knows the echo;
// it reads what it wrote back through the entity file reader, and changes the cache only when
// the whole command succeeded. Failures are returned, not logged.
#pragma once

#include "src/vault/entities.h"
#include "src/vault/error.h"
#include "src/vault/input_records.h"
#include "src/vault/manager.h"
#include "src/vault/trash.h"
#include "src/vault/writer.h"

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace quorla::vault {

// Called by the creating and updating commands with the file's path once the new content is
// flushed, right before it takes that name: where tests hold a write.
using BeforePublish = std::function<void(const std::string& path)>;

// A new file named after the title's slug in the tasks directory, holding only a front matter.
// The name is the first free one when the file is published: a file another program made under
// the chosen name meanwhile stays, and the next free name is taken.
std::expected<Task, VaultError> create_task(VaultManager& manager, const CreateTaskOptions& options,
                                            const Clock& clock = system_clock(),
                                            const BeforePublish& before_publish = {});
// The same in the projects directory; a project gets no timestamps.
std::expected<Project, VaultError> create_project(VaultManager& manager,
                                                  const CreateProjectOptions& options,
                                                  const BeforePublish& before_publish = {});

// Changes the given fields of the cached entity's file and, when one is given, replaces its body,
// in one atomic write; a body that is not given keeps its bytes. A body given with its base is
// refused with ChangedOutside, nothing written, when the file's body is no longer the text the
// base names. A text that would not read back as the entity is refused before anything is
// written. The new text replaces only the bytes it was made from: a version another program
// wrote in the meantime is kept and the update is made again on it, a few times at most (then a
// WriteError). The file keeps its name and so the entity its id.
std::expected<Task, VaultError> update_task(VaultManager& manager, const TaskUpdate& update,
                                            const Clock& clock = system_clock(),
                                            const BeforePublish& before_publish = {});
std::expected<Project, VaultError> update_project(VaultManager& manager,
                                                  const ProjectUpdate& update,
                                                  const Clock& clock = system_clock(),
                                                  const BeforePublish& before_publish = {});

// Deletes the task's file for good or moves it to the Trash (no fallback between the two), then
// drops the task from the cache.
std::expected<void, VaultError> delete_task(VaultManager& manager, const std::string& id,
                                            bool permanent,
                                            const std::shared_ptr<Trash>& trash = system_trash());

}  // namespace quorla::vault
