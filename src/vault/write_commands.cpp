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

// Writes a file holding only `frontmatter` and reads it back; a file that does not read back as
// an entity is removed again.
template <typename Entity>
std::expected<Entity, VaultError> write_new_entity(
    const std::string& path, const yaml::Mapping& frontmatter,
    std::expected<Entity, VaultError> (*parse)(std::string_view)) {
  auto yaml_text = serialize_frontmatter(frontmatter);
  if (!yaml_text) {
    return std::unexpected(yaml_text.error());
  }
  if (auto written = write_file_atomic(path, compose_markdown(*yaml_text, "")); !written) {
    return std::unexpected(written.error());
  }
  auto entity = parse(path);
  if (!entity) {
    ::unlink(path.c_str());
  }
  return entity;
}

// Writes the new entity's file and, once it reads back, enters the entity into the cache.
template <typename Entity>
std::expected<Entity, VaultError> store_new_entity(
    VaultManager& manager, const std::string& path, const yaml::Mapping& frontmatter,
    std::expected<Entity, VaultError> (*parse)(std::string_view),
    void (*insert)(VaultCache&, Entity), std::string_view kind) {
  auto entity = write_new_entity<Entity>(path, frontmatter, parse);
  if (!entity) {
    return entity;
  }
  manager.write_state([&](VaultState& state) { insert(state.cache, *entity); });
  log::info(kTarget, "{} created: {}", kind, entity->id);
  return entity;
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

// Applies the field updates and the body to the entity's file in one write and reads it back.
// A body-only update meets a missing file as any other failure to read it: a ReadError.
template <typename Entity>
std::expected<Entity, VaultError> update_entity_file(
    const std::string& path, const std::vector<FieldUpdate>& updates,
    const std::optional<std::string>& body, const Clock& clock,
    std::expected<Entity, VaultError> (*parse)(std::string_view)) {
  if (!updates.empty() || body) {
    auto rewritten = rewrite_entity_file(path, updates, body, clock);
    if (!rewritten) {
      if (updates.empty() && rewritten.error().kind() == VaultError::Kind::FileNotFound) {
        return std::unexpected(read_error(path, errno_text(ENOENT)));
      }
      return std::unexpected(rewritten.error());
    }
  }
  return parse(path);
}

// An update of a cached entity: it and the write flag found under one hold of the lock (the
// debug line comes once the vault is known to be configured), its file changed in one write, the
// cache changed only once the file reads back.
template <typename Entity, typename Update>
std::expected<Entity, VaultError> apply_update(
    VaultManager& manager, const Update& update, const Clock& clock,
    std::expected<ForWrite<Entity>, VaultError> (*lookup)(const VaultManager&, const std::string&),
    std::expected<Entity, VaultError> (*parse)(std::string_view),
    void (*insert)(VaultCache&, Entity), std::string_view kind, std::string_view Kind) {
  auto cached = lookup(manager, update.id);
  if (!cached && cached.error().kind() == VaultError::Kind::NotConfigured) {
    return std::unexpected(cached.error());
  }
  log::debug(kTarget, "Updating {}: {}", kind, update.id);
  if (!cached) {
    return std::unexpected(cached.error());
  }
  WriteFlagGuard writing(std::move(cached->write_flag));

  auto entity = update_entity_file<Entity>(cached->entity.path, field_updates(update), update.body,
                                           clock, parse);
  if (!entity) {
    return entity;
  }
  manager.write_state([&](VaultState& state) { insert(state.cache, *entity); });
  log::info(kTarget, "{} updated: {}", Kind, update.id);
  return entity;
}

}  // namespace

std::expected<Task, VaultError> create_task(VaultManager& manager, const CreateTaskOptions& options,
                                            const Clock& clock) {
  if (auto ready = ensure_initialized(manager); !ready) {
    return std::unexpected(ready.error());
  }
  log::debug(kTarget, "Creating task: {}", options.title ? *options.title : "(untitled)");
  auto directory = configured_directory(manager, &VaultConfig::tasks_dir);
  if (!directory) {
    return std::unexpected(directory.error());
  }
  WriteFlagGuard writing(manager);

  const std::string title = options.title.value_or("");
  const std::string path = join(*directory, unique_file_path(*directory, slugify(title)));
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

  return store_new_entity<Task>(manager, path, frontmatter, parse_task_file, insert_task, "Task");
}

std::expected<Project, VaultError> create_project(VaultManager& manager,
                                                  const CreateProjectOptions& options) {
  if (auto ready = ensure_initialized(manager); !ready) {
    return std::unexpected(ready.error());
  }
  log::debug(kTarget, "Creating project: {}", options.title);
  auto directory = configured_directory(manager, &VaultConfig::projects_dir);
  if (!directory) {
    return std::unexpected(directory.error());
  }
  WriteFlagGuard writing(manager);

  const std::string path = join(*directory, unique_file_path(*directory, slugify(options.title)));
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

  return store_new_entity<Project>(manager, path, frontmatter, parse_project_file, insert_project,
                                   "Project");
}

std::expected<Task, VaultError> update_task(VaultManager& manager, const TaskUpdate& update,
                                            const Clock& clock) {
  return apply_update<Task>(manager, update, clock, task_for_write, parse_task_file, insert_task,
                            "task", "Task");
}

std::expected<Project, VaultError> update_project(VaultManager& manager,
                                                  const ProjectUpdate& update, const Clock& clock) {
  return apply_update<Project>(manager, update, clock, project_for_write, parse_project_file,
                               insert_project, "project", "Project");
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
  WriteFlagGuard writing(std::move(cached->write_flag));

  const std::string& path = cached->entity.path;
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
