/*
 * Loads the vault from disk into memory and answers reads from there. Initialisation and refresh
 * both scan the configured directories with no lock held, build a fresh cache from the result and
 * swap it in under the write lock; initialisation also starts a watcher and stores it last. Reads
 * take the lock in read mode and give back copies, or for JSON lists a shared text, so that no
 * reference into the cache outlives the lock. Initialisation must have succeeded once before the
 * entity and list reads or a refresh give anything but the not-initialized error.
 */
#include "src/vault/manager.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <system_error>

#include "base/errno_text.h"
#include "base/log.h"
#include "src/records/json.h"
#include "src/vault/reader.h"
#include "src/vault/scanner.h"
#include "src/vault/writer.h"

namespace quorla::vault {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::vault::manager";

VaultError not_initialized() {
  return not_configured_error("Vault not initialized");
}

// Passes `ignore` on as the optional it is, so that an absent list and an empty one stay distinct.
// `alongside` is work for the scan to run meanwhile; a refresh leaves it empty.
VaultScan scan_all(const VaultConfig& config, const std::function<void()>& alongside = {}) {
  return scan_vault(config.tasks_dir, config.projects_dir, config.areas_dir, config.ignore,
                    alongside);
}

// Temporary files of writes that a crash or a kill cut off before their rename: nothing else
// removes them, and sync tools and other editors see them in the user's folders.
void remove_leftovers(const VaultConfig& config) {
  for (const std::string* dir : {&config.tasks_dir, &config.projects_dir, &config.areas_dir}) {
    if (std::size_t removed = remove_leftover_temporary_files(*dir); removed > 0) {
      log::info(kTarget, "Removed {} leftover temporary files from {}", removed, *dir);
    }
  }
}

template <typename Entity>
std::vector<Entity> copy_all(const EntityTable<Entity>& by_id) {
  // The return by value makes the copy here, while the caller still holds the lock; a reference
  // would dangle once a refresh swaps the cache.
  return by_id.entities();
}

// Lists longer than this are written in chunks of it side by side, then joined: the tasks list
// of a large vault is megabytes of text, and the page's first answer waits for it.
constexpr std::size_t kJsonChunk = 512;

// The entities in [from, to) as JSON texts joined by commas, each preceded by one when `comma`.
template <typename Entity>
bool append_json_run(std::string& out, const std::vector<Entity>& entities, std::size_t from,
                     std::size_t to, bool comma) {
  // `reserve` takes a total capacity, so the count starts from what `out` already holds and adds
  // one for each comma. The sizes are estimates: a wrong one costs a reallocation or some spare
  // memory, not a wrong text.
  std::size_t size = out.size();
  for (std::size_t i = from; i < to; ++i)
    size += records::estimated_json_size(entities[i]) + 1;
  out.reserve(size);
  for (std::size_t i = from; i < to; ++i) {
    // With `comma` false three entities give "a,b,c", with it true ",a,b,c", so runs can be joined
    // end to end with no separator between them.
    if (comma || i > from)
      out += ',';
    // `out` keeps a partial text on failure; callers must drop it.
    if (!append_json(out, entities[i]))
      return false;
  }
  return true;
}

// The JSON text of the list copy_all gives, written from the cache itself (same order, same
// bytes) rather than from a copy of every entity.
template <typename Entity>
bool append_all_json(std::string& out, const EntityTable<Entity>& by_id) {
  const std::vector<Entity>& entities = by_id.entities();
  // Rounds up: 512 entities give 1023 / 512 = 1 chunk, 513 give 1024 / 512 = 2. An empty table
  // gives 0 and takes the sequential path too, which then writes "[]".
  const std::size_t chunks = (entities.size() + kJsonChunk - 1) / kJsonChunk;
  if (chunks <= 1) {
    out += '[';
    if (!append_json_run(out, entities, 0, entities.size(), false))
      return false;
    out += ']';
    return true;
  }
  // Each chunk writes only to its own string, so the tasks need no lock between them, and joining
  // by index keeps the table's order whichever chunk finishes first.
  std::vector<std::string> texts(chunks);
  // Several chunks may report failure at once, hence the atomic. Relaxed order is enough because
  // `parallel_for` returns only after its tasks are done, and the flag is read after that.
  std::atomic<bool> written{true};
  tbb::parallel_for(std::size_t{0}, chunks, [&](std::size_t chunk) {
    const std::size_t from = chunk * kJsonChunk;
    // The last chunk may be short: 1300 entities make 3 chunks, and the third covers 1024 to 1300
    // instead of running on to 1536.
    const std::size_t to = std::min(from + kJsonChunk, entities.size());
    if (!append_json_run(texts[chunk], entities, from, to, chunk > 0))
      written.store(false, std::memory_order_relaxed);
  });
  if (!written.load(std::memory_order_relaxed))
    return false;
  // The 2 is for the brackets; the commas are already inside the chunk texts.
  std::size_t size = out.size() + 2;
  for (const std::string& text : texts)
    size += text.size();
  out.reserve(size);
  out += '[';
  for (const std::string& text : texts)
    out += text;
  out += ']';
  return true;
}

template <typename Entity>
std::expected<Entity, VaultError> copy_one(const EntityTable<Entity>& by_id,
                                           std::string_view entity_type, const std::string& id) {
  // `found` points into the table and holds only under the caller's lock, so the entity is copied
  // out before returning.
  const Entity* found = by_id.find(id);
  if (found == nullptr) {
    return std::unexpected(entity_not_found_error(std::string(entity_type), id));
  }
  return *found;
}

// The entity by id once the vault is configured, checked and copied under one hold of the lock.
template <typename Entity>
std::expected<Entity, VaultError> copy_configured(const VaultState& state,
                                                  const EntityTable<Entity>& by_id,
                                                  std::string_view entity_type,
                                                  const std::string& id) {
  // Checked before the lookup, so that an unconfigured vault reports itself as such and not as an
  // entity that was not found.
  if (!state.config) {
    return std::unexpected(not_initialized());
  }
  return copy_one(by_id, entity_type, id);
}

}  // namespace

std::expected<void, VaultError> init_vault_manager(VaultManager& manager, VaultConfig config,
                                                   std::shared_ptr<EventSink> sink) {
  log::info(kTarget, "Initializing vault with config: tasks={}, projects={}, areas={}",
            config.tasks_dir, config.projects_dir, config.areas_dir);
  // Runs before anything is scanned, removed or watched, so a single missing directory ends the
  // call with no effect on disk or on the manager.
  for (const std::string* dir : {&config.tasks_dir, &config.projects_dir, &config.areas_dir}) {
    if (!is_existing_directory(*dir)) {
      return std::unexpected(not_configured_error("One or more vault directories do not exist"));
    }
  }

  // The leftovers are no Markdown files, so the scan never reads them: they go meanwhile.
  VaultScan scanned = scan_all(config, [&] { remove_leftovers(config); });
  log::info(kTarget, "Scanned vault: {} tasks, {} projects, {} areas", scanned.tasks.size(),
            scanned.projects.size(), scanned.areas.size());
  // Taken from the manager rather than made anew: the watcher's handler must share the very object
  // the writing commands record into, also after a second initialisation.
  auto own_writes = own_writes_of(manager);
  // Starting the watcher reads no entity and the cache watches nothing: one waits not for the
  // other.
  VaultCache cache;
  // Empty until the second branch below fills it. `parallel_invoke` returns only when both
  // branches have finished, so it can be dereferenced after that.
  std::optional<std::expected<VaultWatcher, VaultError>> watcher;
  // The branches share no data that either changes: one consumes `scanned` and fills `cache`, the
  // other only reads the directories in `config`, which is moved from later.
  tbb::parallel_invoke(
      [&] {
        cache = build_cache(std::move(scanned.tasks), std::move(scanned.projects),
                            std::move(scanned.areas));
      },
      [&] {
        watcher = start_vault_watcher(config.tasks_dir, config.projects_dir, config.areas_dir,
                                      std::move(own_writes), std::move(sink));
      });
  // The outer optional is set by now; this tests the expected inside it. Returning here drops the
  // new cache and leaves the manager's state and old watcher in place.
  if (!*watcher)
    return std::unexpected(watcher->error());

  // The old cache leaves with `cache` after the lock is released: freeing it is no work to hold
  // the lock for.
  manager.write_state([&](VaultState& state) {
    // Configuration and cache change in one hold, so no reader sees the new directories with the
    // old entities. `write_state` also raises the generation, which makes the kept list texts
    // stale.
    state.config = std::move(config);
    std::swap(state.cache, cache);
  });
  // Taken only after `write_state` has released the main lock, since the two locks must not be
  // held together.
  std::unique_lock lock(manager.watcher_mutex_);
  manager.vault_watcher_ = std::move(**watcher);  // stops the old watcher
  return {};
}

bool is_configured(const VaultManager& manager) {
  return manager.read_state([](const VaultState& state) { return state.config.has_value(); });
}

// The answer is from a lock hold that has already ended. The code here stores a configuration but
// does not clear one, so callers can check first and read the cache in a second hold.
std::expected<void, VaultError> ensure_initialized(const VaultManager& manager) {
  if (!is_configured(manager))
    return std::unexpected(not_initialized());
  return {};
}

std::expected<Task, VaultError> get_task_by_id(const VaultManager& manager, const std::string& id) {
  return manager.read_state([&](const VaultState& state) {
    return copy_configured(state, state.cache.tasks, "Task", id);
  });
}

std::expected<Project, VaultError> get_project_by_id(const VaultManager& manager,
                                                     const std::string& id) {
  return manager.read_state([&](const VaultState& state) {
    return copy_configured(state, state.cache.projects, "Project", id);
  });
}

// Copies the shared pointer, not the record: the caller keeps using the manager's one object after
// the lock is released.
std::shared_ptr<OwnWrites> own_writes_of(const VaultManager& manager) {
  return manager.read_state([](const VaultState& state) { return state.own_writes; });
}

namespace {

// The table is named by a member pointer because the cache may be reached only through the state
// that `read_state` hands over under the lock.
template <typename Entity>
std::expected<ForWrite<Entity>, VaultError> for_write(const VaultManager& manager,
                                                      EntityTable<Entity> VaultCache::*by_id,
                                                      std::string_view entity_type,
                                                      const std::string& id) {
  return manager.read_state(
      [&](const VaultState& state) -> std::expected<ForWrite<Entity>, VaultError> {
        auto entity = copy_configured(state, state.cache.*by_id, entity_type, id);
        if (!entity) {
          return std::unexpected(entity.error());
        }
        // The entity is already a private copy, so it is moved; the pointer is copied in the same
        // hold, as the writer needs both from one state.
        return ForWrite<Entity>{std::move(*entity), state.own_writes};
      });
}

}  // namespace

std::expected<ForWrite<Task>, VaultError> task_for_write(const VaultManager& manager,
                                                         const std::string& id) {
  return for_write(manager, &VaultCache::tasks, "Task", id);
}

std::expected<ForWrite<Project>, VaultError> project_for_write(const VaultManager& manager,
                                                               const std::string& id) {
  return for_write(manager, &VaultCache::projects, "Project", id);
}

std::expected<void, VaultError> init_vault(VaultManager& manager, std::string tasks_dir,
                                           std::string projects_dir, std::string areas_dir,
                                           std::optional<std::vector<std::string>> ignore,
                                           std::shared_ptr<EventSink> sink) {
  return init_vault_manager(manager,
                            VaultConfig{std::move(tasks_dir), std::move(projects_dir),
                                        std::move(areas_dir), std::move(ignore)},
                            std::move(sink));
}

std::expected<void, VaultError> refresh_vault(VaultManager& manager) {
  // Copies the whole configuration so that the scan below can run without the lock, leaving
  // readers free to use the old cache meanwhile.
  const auto config = manager.read_state([](const VaultState& state) { return state.config; });
  if (!config)
    return std::unexpected(not_initialized());
  VaultScan scanned = scan_all(*config);
  VaultCache cache =
      build_cache(std::move(scanned.tasks), std::move(scanned.projects), std::move(scanned.areas));
  // Swapping keeps the hold short: the old entities end up in the local `cache` and are freed when
  // the function returns, after the lock is released.
  manager.write_state([&](VaultState& state) { std::swap(state.cache, cache); });
  return {};
}

bool is_vault_configured(const VaultManager& manager) {
  return is_configured(manager);
}

std::expected<std::vector<Task>, VaultError> list_tasks(const VaultManager& manager) {
  if (auto ready = ensure_initialized(manager); !ready)
    return std::unexpected(ready.error());
  return manager.read_state([](const VaultState& state) { return copy_all(state.cache.tasks); });
}

std::expected<std::shared_ptr<const std::string>, VaultError> list_json(const VaultManager& manager,
                                                                        ListKind kind) {
  if (auto ready = ensure_initialized(manager); !ready)
    return std::unexpected(ready.error());
  // The read lock stays held while the text is written, because the writer reads the cache in
  // place and the text is kept under this state's generation.
  return manager.read_state([&](const VaultState& state) {
    // The lambda runs only when no text is kept for the current generation. If it returns false,
    // `list_text` gives null, which reaches the caller as a successful result holding a null
    // pointer, not as a `VaultError`.
    return manager.list_text(state, kind, [&](std::string& text) {
      switch (kind) {
        case ListKind::tasks:
          return append_all_json(text, state.cache.tasks);
        case ListKind::projects:
          return append_all_json(text, state.cache.projects);
        // Leaves the switch for the return below it, so that the lambda ends in a return on every
        // path.
        case ListKind::areas:
          break;
      }
      return append_all_json(text, state.cache.areas);
    });
  });
}

std::expected<std::vector<Project>, VaultError> list_projects(const VaultManager& manager) {
  if (auto ready = ensure_initialized(manager); !ready)
    return std::unexpected(ready.error());
  return manager.read_state([](const VaultState& state) { return copy_all(state.cache.projects); });
}

std::expected<std::vector<Area>, VaultError> list_areas(const VaultManager& manager) {
  if (auto ready = ensure_initialized(manager); !ready)
    return std::unexpected(ready.error());
  return manager.read_state([](const VaultState& state) { return copy_all(state.cache.areas); });
}

std::expected<Task, VaultError> get_task(const VaultManager& manager, const std::string& id) {
  return get_task_by_id(manager, id);
}

std::expected<Project, VaultError> get_project(const VaultManager& manager, const std::string& id) {
  return get_project_by_id(manager, id);
}

std::expected<Area, VaultError> get_area(const VaultManager& manager, const std::string& id) {
  return manager.read_state([&](const VaultState& state) {
    return copy_configured(state, state.cache.areas, "Area", id);
  });
}

std::expected<std::string, VaultError> get_entity_raw_content(const VaultManager& manager,
                                                              const std::string& entity_type,
                                                              const std::string& id) {
  // Comes before the type check, so an unconfigured vault is reported even when `entity_type` is
  // unknown.
  if (auto ready = ensure_initialized(manager); !ready)
    return std::unexpected(ready.error());
  std::string_view kind;
  // The match is exact: "task" is accepted, while "Task" or "tasks" ends in the validation error.
  // `kind` then selects the table and names the entity in a not-found error.
  if (entity_type == "task") {
    kind = "Task";
  } else if (entity_type == "project") {
    kind = "Project";
  } else if (entity_type == "area") {
    kind = "Area";
  } else {
    return std::unexpected(
        VaultError::ValidationError{"entity_type", "Unknown entity type: " + entity_type});
  }

  // Only the path is copied out under the lock; the file is read after its release, so a slow disk
  // does not hold up writers.
  const auto path = manager.read_state([&](const VaultState& state) -> std::optional<std::string> {
    // Generic because the three tables have different entity types; what it needs of each is
    // `find` and a `path`.
    auto path_of = [&](const auto& by_id) -> std::optional<std::string> {
      const auto* found = by_id.find(id);
      if (found == nullptr)
        return std::nullopt;
      return found->path;
    };
    if (kind == "Task")
      return path_of(state.cache.tasks);
    if (kind == "Project")
      return path_of(state.cache.projects);
    return path_of(state.cache.areas);
  });
  if (!path)
    return std::unexpected(entity_not_found_error(std::string(kind), id));

  auto text = read_entity_file(*path);
  if (text)
    return text;
  // A missing file is a read failure here like any other.
  if (text.error().kind() == VaultError::Kind::FileNotFound) {
    // Replaces the file-not-found kind with a read error carrying the system's ENOENT text; other
    // errors are passed on unchanged.
    return std::unexpected(read_error(*path, base::errno_text(ENOENT)));
  }
  return std::unexpected(text.error());
}

}  // namespace quorla::vault
