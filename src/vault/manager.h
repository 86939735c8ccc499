// VaultManager: the vault's whole state for the life of the process (configuration, the cache of
// every task, project and area, the record of its own writes, the running watcher), and the
// commands that initialise, refresh and read it.
//
// Two reader-writer locks guard it: the main lock over `VaultState`, the watcher lock over the
// watcher handle. They are never held together and never across file-system work; every hold is
// a short copy, lookup or swap. A failed initialisation changes nothing. The lists' JSON texts are
// kept from one list to the next while the state does not change (each list's own lock, taken
// only under the main lock, read mode).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "src/vault/cache.h"
#include "src/vault/entities.h"
#include "src/vault/error.h"
#include "src/vault/own_writes.h"
#include "src/vault/watcher.h"

namespace quorla::vault {

struct VaultConfig {
  // The directories exactly as the caller gave them: not made absolute, no "/" added or removed.
  std::string tasks_dir;
  std::string projects_dir;
  std::string areas_dir;
  // Glob patterns of file names the scans skip; absent and empty differ.
  std::optional<std::vector<std::string>> ignore;
  bool operator==(const VaultConfig&) const = default;
};

struct VaultState {
  std::optional<VaultConfig> config;  // absent until the first successful initialisation
  VaultCache cache;
  // What the writing commands of this process wrote, by which the watcher's handler tells their
  // echo from outside changes. One object for the manager's life, shared with the handler.
  std::shared_ptr<OwnWrites> own_writes = std::make_shared<OwnWrites>();
  // Counts the holds of the main lock in write mode: what was written from the state holds
  // while the count stays.
  std::uint64_t generation = 0;
};

enum class ListKind : std::size_t { tasks, projects, areas };

class VaultManager {
 public:
  VaultManager() = default;
  VaultManager(const VaultManager&) = delete;
  VaultManager& operator=(const VaultManager&) = delete;

  // Runs `f` on the state under the main lock, in read or in write mode. Keep `f` to copies,
  // lookups and swaps: no file-system work, and never the watcher lock.
  template <typename F>
  decltype(auto) read_state(F&& f) const {
    std::shared_lock lock(state_mutex_);
    return std::forward<F>(f)(static_cast<const VaultState&>(state_));
  }
  template <typename F>
  decltype(auto) write_state(F&& f) {
    std::unique_lock lock(state_mutex_);
    ++state_.generation;
    return std::forward<F>(f)(state_);
  }

  // The list's JSON text as `write` gives it for `state`, which the caller holds under the main
  // lock in read mode: written once per generation of the state, then shared. `write` appends to
  // an empty text and says whether it could; a text it could not write is not kept.
  template <typename Write>
  std::shared_ptr<const std::string> list_text(const VaultState& state, ListKind kind,
                                               Write&& write) const {
    KeptText& kept = list_texts_[static_cast<std::size_t>(kind)];
    // One writer per list: a second reader waits for the text rather than writing it again.
    std::lock_guard lock(kept.mutex);
    if (!kept.text || kept.generation != state.generation) {
      auto text = std::make_shared<std::string>();
      if (!std::forward<Write>(write)(*text))
        return nullptr;
      kept.text = std::move(text);
      kept.generation = state.generation;
    }
    return kept.text;
  }

 private:
  friend std::expected<void, VaultError> init_vault_manager(VaultManager&, VaultConfig,
                                                            std::shared_ptr<EventSink>);

  struct KeptText {
    std::mutex mutex;
    std::uint64_t generation = 0;
    std::shared_ptr<const std::string> text;
  };

  mutable std::shared_mutex state_mutex_;  // the main lock
  VaultState state_;
  mutable std::array<KeptText, 3> list_texts_;
  mutable std::shared_mutex watcher_mutex_;  // the watcher lock
  std::optional<VaultWatcher> vault_watcher_;
};

// Checks the three directories, scans them, starts a watcher over them, and only then replaces
// configuration, cache and watcher together. Errors: NotConfigured "One or more vault
// directories do not exist", or the watcher's WatcherError.
std::expected<void, VaultError> init_vault_manager(VaultManager& manager, VaultConfig config,
                                                   std::shared_ptr<EventSink> sink);

bool is_configured(const VaultManager& manager);
// NotConfigured "Vault not initialized" until a configuration is stored.
std::expected<void, VaultError> ensure_initialized(const VaultManager& manager);

std::expected<Task, VaultError> get_task_by_id(const VaultManager& manager, const std::string& id);
std::expected<Project, VaultError> get_project_by_id(const VaultManager& manager,
                                                     const std::string& id);

// What a writing command needs of the state before it writes: the cached entity and the record
// of own writes, both copied under one hold of the lock. NotConfigured until a configuration is
// stored.
template <typename Entity>
struct ForWrite {
  Entity entity;
  std::shared_ptr<OwnWrites> own_writes;
};
std::shared_ptr<OwnWrites> own_writes_of(const VaultManager& manager);
std::expected<ForWrite<Task>, VaultError> task_for_write(const VaultManager& manager,
                                                         const std::string& id);
std::expected<ForWrite<Project>, VaultError> project_for_write(const VaultManager& manager,
                                                               const std::string& id);

// insert_task, insert_project, insert_area (cache.h): the caller holds the main lock in write
// mode (inside `write_state`).

// The commands. init_vault takes the directories and patterns as the user interface sends them.
std::expected<void, VaultError> init_vault(VaultManager& manager, std::string tasks_dir,
                                           std::string projects_dir, std::string areas_dir,
                                           std::optional<std::vector<std::string>> ignore,
                                           std::shared_ptr<EventSink> sink);
// Rescans the configured directories and replaces the cache; configuration and watcher stay.
std::expected<void, VaultError> refresh_vault(VaultManager& manager);
bool is_vault_configured(const VaultManager& manager);

// Copies of the cached entities, in no defined order.
std::expected<std::vector<Task>, VaultError> list_tasks(const VaultManager& manager);
std::expected<std::vector<Project>, VaultError> list_projects(const VaultManager& manager);
std::expected<std::vector<Area>, VaultError> list_areas(const VaultManager& manager);

// The JSON text of what the list above gives, written straight from the cache under the read
// lock (byte for byte the list's compact JSON, without copying the list) and kept, shared rather
// than copied, while the state does not change: null when a text is not valid UTF-8 (the list's
// encoder then gives the error).
std::expected<std::shared_ptr<const std::string>, VaultError> list_json(const VaultManager& manager,
                                                                        ListKind kind);

std::expected<Task, VaultError> get_task(const VaultManager& manager, const std::string& id);
std::expected<Project, VaultError> get_project(const VaultManager& manager, const std::string& id);
std::expected<Area, VaultError> get_area(const VaultManager& manager, const std::string& id);

// The cached entity's file as it is on disk now. `entity_type` is "task", "project" or "area".
std::expected<std::string, VaultError> get_entity_raw_content(const VaultManager& manager,
                                                              const std::string& entity_type,
                                                              const std::string& id);

}  // namespace quorla::vault
