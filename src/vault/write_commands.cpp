#include "src/vault/write_commands.h"

#include "base/errno_text.h"
#include "base/log.h"
#include "src/vault/reader.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <vector>

namespace quorla::vault {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

using base::errno_text;

// The path under a configured directory, joined as the scanner joins it, so that the id of a new
// entity equals the id the next scan gives it.
std::string join(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + '/' + name;
}

// The configured directory of one kind, copied under the read lock.
std::expected<std::string, VaultError> configured_directory(const VaultManager& manager,
                                                            std::string VaultConfig::*directory) {
  auto copy = manager.read_state([&](const VaultState& state) -> std::optional<std::string> {
    if (!state.config) {
      return std::nullopt;
    }
    return (*state.config).*directory;
  });
  if (!copy) {
    return std::unexpected(not_configured_error("Vault not initialized"));
  }
  return *copy;
}

void append(yaml::Mapping& frontmatter, std::string_view key, yaml::Value value) {
  frontmatter.push_back({yaml::Value(key), std::move(value)});
}

void append_if(yaml::Mapping& frontmatter, std::string_view key,
               const std::optional<std::string>& value) {
  if (value) {
    append(frontmatter, key, yaml::Value(*value));
  }
}

// How many times a new file takes the next free name when another program made a file under
// the chosen one between the check and the publish.
constexpr int kNameAttempts = 100;

// Writes a new file holding only `frontmatter` under the first free name of `slug` in
// `directory` and reads it back. The text is checked before anything is written; a file that
// does not read back is removed again. A name another program takes meanwhile is never
// overwritten: the next free one is taken. When only the directory's flush failed, the file is
// in place and the entity is entered all the same, with the error as the answer.
template <typename Entity>
std::expected<Entity, VaultError> store_new_entity(
    VaultManager& manager, const std::string& directory, std::string_view slug,
    const yaml::Mapping& frontmatter,
    std::expected<Entity, VaultError> (*parse_text)(std::string_view, std::string_view),
    std::expected<Entity, VaultError> (*parse)(std::string_view),
    void (*insert)(VaultCache&, Entity), std::string_view kind,
    const BeforePublish& before_publish) {
  auto yaml_text = serialize_frontmatter(frontmatter);
  if (!yaml_text) {
    return std::unexpected(yaml_text.error());
  }
  const std::string text = compose_markdown(*yaml_text, "");
  OwnWrites& own_writes = *own_writes_of(manager);
  for (int attempt = 1;; ++attempt) {
    const std::string path = join(directory, unique_file_path(directory, slug));
    auto written_entity = parse_text(text, path);
    if (!written_entity) {
      return std::unexpected(written_entity.error());
    }
    OwnWrites::Writing writing(own_writes, path);
    AtomicWriteOptions options;
    options.exclusive = true;
    if (before_publish) {
      options.before_publish = [&] { before_publish(path); };
    }
    auto written = write_file_atomic(path, text, options);
    if (!written && written.error().name_taken && attempt < kNameAttempts) {
      continue;
    }
    if (!written) {
      if (written.error().content_in_place) {
        writing.wrote(text);
        manager.write_state([&](VaultState& state) { insert(state.cache, *written_entity); });
      }
      return std::unexpected(written.error().error);
    }
    auto entity = parse(path);
    if (!entity) {
      ::unlink(path.c_str());
      writing.removed();
      return entity;
    }
    writing.wrote(text);
    manager.write_state([&](VaultState& state) { insert(state.cache, *entity); });
    log::info(kTarget, "{} created: {}", kind, entity->id);
    return entity;
  }
}

// The front-matter changes an update asks for, in its table's order: each given field under the
// key it changes (an empty text asks the writer to remove the key).
template <typename Update>
std::vector<FieldUpdate> field_updates(const Update& update) {
  std::vector<FieldUpdate> updates;
  records::for_each_field<Update>([&](const auto& field) {
    using Member = typename std::remove_cvref_t<decltype(field)>::Member;
    if constexpr (records::IsOptional<Member>::value) {
      const Member& value = update.*(field.member);
      if (field.file_key.empty() || !value) {
        return;
      }
      if constexpr (records::Enumerated<typename Member::value_type>) {
        updates.push_back({std::string(field.file_key), std::string(records::enum_name(*value))});
      } else {
        updates.push_back({std::string(field.file_key), *value});
      }
    }
  });
  return updates;
}

// How many times an update is made again from the file as it is now, when another program
// changed the file between the update's read and its publish.
constexpr int kUpdateAttempts = 5;

// Applies the field updates and the body to the entity's file in one write and reads it back.
// The new text is read as the reader reads it before it is written: an update the reader would
// refuse writes nothing. It takes the file's place only over the bytes it was made from; when
// another program's version came in between, that version stays and the update is made again
// from it (a body with its base is then judged on it). A body-only update meets a missing file
// as any other failure to read it: a ReadError. When only the directory's flush failed, the
// entity the file now holds goes into the cache and the error is the answer.
template <typename Entity>
std::expected<Entity, VaultError> update_entity_file(
    VaultManager& manager, const std::string& path, const std::vector<FieldUpdate>& updates,
    const std::optional<std::string>& body, const std::optional<std::string>& body_base,
    const Clock& clock,
    std::expected<Entity, VaultError> (*parse_text)(std::string_view, std::string_view),
    std::expected<Entity, VaultError> (*parse)(std::string_view),
    void (*insert)(VaultCache&, Entity), const BeforePublish& before_publish) {
  if (updates.empty() && !body) {
    return parse(path);
  }
  // One write in progress for the watcher across the attempts: a change it sees meanwhile is
  // judged by what the file holds once the update is done.
  std::optional<OwnWrites::Writing> writing;
  for (int attempt = 1;; ++attempt) {
    auto text = rewritten_entity_text(path, updates, body, clock, body_base);
    if (!text) {
      if (updates.empty() && text.error().kind() == VaultError::Kind::FileNotFound) {
        return std::unexpected(read_error(path, errno_text(ENOENT)));
      }
      return std::unexpected(text.error());
    }
    auto written_entity = parse_text(text->text, path);
    if (!written_entity) {
      return std::unexpected(written_entity.error());
    }
    if (!writing) {
      writing.emplace(*own_writes_of(manager), path);
    }
    AtomicWriteOptions options;
    options.made_from = text->made_from;
    if (before_publish) {
      options.before_publish = [&] { before_publish(path); };
    }
    auto written = write_file_atomic(path, text->text, options);
    if (!written && written.error().target_changed && attempt < kUpdateAttempts) {
      continue;
    }
    if (!written) {
      if (written.error().content_in_place) {
        writing->wrote(text->text);
        manager.write_state([&](VaultState& state) { insert(state.cache, *written_entity); });
      }
      return std::unexpected(written.error().error);
    }
    writing->wrote(text->text);
    return parse(path);
  }
}

// An update of a cached entity: it and the record of own writes found under one hold of the lock
// (the debug line comes once the vault is known to be configured), its file changed in one write,
// the cache changed only once the file reads back.
template <typename Entity, typename Update>
std::expected<Entity, VaultError> apply_update(
    VaultManager& manager, const Update& update, const Clock& clock,
    std::expected<ForWrite<Entity>, VaultError> (*lookup)(const VaultManager&, const std::string&),
    std::expected<Entity, VaultError> (*parse_text)(std::string_view, std::string_view),
    std::expected<Entity, VaultError> (*parse)(std::string_view),
    void (*insert)(VaultCache&, Entity), std::string_view kind, std::string_view Kind,
    const BeforePublish& before_publish) {
  auto cached = lookup(manager, update.id);
  if (!cached && cached.error().kind() == VaultError::Kind::NotConfigured) {
    return std::unexpected(cached.error());
  }
  log::debug(kTarget, "Updating {}: {}", kind, update.id);
  if (!cached) {
    return std::unexpected(cached.error());
  }
  std::optional<std::string> body_base;
  if constexpr (requires { update.body_base; }) {
    body_base = update.body_base;
  }
  auto entity =
      update_entity_file<Entity>(manager, cached->entity.path, field_updates(update), update.body,
                                 body_base, clock, parse_text, parse, insert, before_publish);
  if (!entity) {
    return entity;
  }
  manager.write_state([&](VaultState& state) { insert(state.cache, *entity); });
  log::info(kTarget, "{} updated: {}", Kind, update.id);
  return entity;
}

}  // namespace

std::expected<Task, VaultError> create_task(VaultManager& manager, const CreateTaskOptions& options,
                                            const Clock& clock,
                                            const BeforePublish& before_publish) {
  if (auto ready = ensure_initialized(manager); !ready) {
    return std::unexpected(ready.error());
  }
  log::debug(kTarget, "Creating task: {}", options.title ? *options.title : "(untitled)");
  auto directory = configured_directory(manager, &VaultConfig::tasks_dir);
  if (!directory) {
    return std::unexpected(directory.error());
  }
  const std::string title = options.title.value_or("");
  const std::string timestamp = now_timestamp(clock);
  yaml::Mapping frontmatter;
  append(frontmatter, "title", yaml::Value(title));
  append(frontmatter, "status",
         yaml::Value(task_status_name(options.status.value_or(TaskStatus::Inbox))));
  append(frontmatter, "created-at", yaml::Value(timestamp));
  append(frontmatter, "updated-at", yaml::Value(timestamp));
  if (options.project_id) {
    append(frontmatter, "projects",
           yaml::Value(yaml::Sequence{yaml::Value(to_wikilink(*options.project_id))}));
  }
  if (options.area_id) {
    append(frontmatter, "area", yaml::Value(to_wikilink(*options.area_id)));
  }
  append_if(frontmatter, "due", options.due);
  append_if(frontmatter, "scheduled", options.scheduled);
  append_if(frontmatter, "defer-until", options.defer_until);

  return store_new_entity<Task>(manager, *directory, slugify(title), frontmatter, parse_task_text,
                                parse_task_file, insert_task, "Task", before_publish);
}

std::expected<Project, VaultError> create_project(VaultManager& manager,
                                                  const CreateProjectOptions& options,
                                                  const BeforePublish& before_publish) {
  if (auto ready = ensure_initialized(manager); !ready) {
    return std::unexpected(ready.error());
  }
  log::debug(kTarget, "Creating project: {}", options.title);
  auto directory = configured_directory(manager, &VaultConfig::projects_dir);
  if (!directory) {
    return std::unexpected(directory.error());
  }
  yaml::Mapping frontmatter;
  append(frontmatter, "title", yaml::Value(options.title));
  if (options.status) {
    append(frontmatter, "status", yaml::Value(project_status_name(*options.status)));
  }
  if (options.area_id) {
    append(frontmatter, "area", yaml::Value(to_wikilink(*options.area_id)));
  }
  append_if(frontmatter, "description", options.description);
  append_if(frontmatter, "start-date", options.start_date);
  append_if(frontmatter, "end-date", options.end_date);

  return store_new_entity<Project>(manager, *directory, slugify(options.title), frontmatter,
                                   parse_project_text, parse_project_file, insert_project,
                                   "Project", before_publish);
}

std::expected<Task, VaultError> update_task(VaultManager& manager, const TaskUpdate& update,
                                            const Clock& clock,
                                            const BeforePublish& before_publish) {
  return apply_update<Task>(manager, update, clock, task_for_write, parse_task_text,
                            parse_task_file, insert_task, "task", "Task", before_publish);
}

std::expected<Project, VaultError> update_project(VaultManager& manager,
                                                  const ProjectUpdate& update, const Clock& clock,
                                                  const BeforePublish& before_publish) {
  return apply_update<Project>(manager, update, clock, project_for_write, parse_project_text,
                               parse_project_file, insert_project, "project", "Project",
                               before_publish);
}

std::expected<void, VaultError> delete_task(VaultManager& manager, const std::string& id,
                                            bool permanent, const std::shared_ptr<Trash>& trash) {
  auto cached = task_for_write(manager, id);
  if (!cached && cached.error().kind() == VaultError::Kind::NotConfigured) {
    return std::unexpected(cached.error());
  }
  log::debug(kTarget, "Deleting task: {} (permanent: {})", id, permanent);
  if (!cached) {
    return std::unexpected(cached.error());
  }
  const std::string& path = cached->entity.path;
  OwnWrites::Writing writing(*cached->own_writes, path);
  if (permanent) {
    if (::unlink(path.c_str()) != 0) {
      return std::unexpected(
          VaultError::WriteError{path, "Failed to delete: " + errno_text(errno)});
    }
    log::info(kTarget, "Task permanently deleted: \"{}\" | Path: {}", cached->entity.title, path);
  } else {
    if (auto trashed = trash->move_to_trash(path); !trashed) {
      return std::unexpected(
          VaultError::WriteError{path, "Failed to move to trash: " + trashed.error()});
    }
    log::info(kTarget, "Task trashed: \"{}\" | Path: {}", cached->entity.title, path);
  }
  writing.removed();
  manager.write_state([&](VaultState& state) {
    auto by_path = state.cache.task_paths.find(path);
    if (by_path == state.cache.task_paths.end()) {
      return;
    }
    std::string cached_id = std::move(by_path->second);
    state.cache.task_paths.erase(by_path);
    state.cache.tasks.erase(cached_id);
  });
  return {};
}

}  // namespace quorla::vault
