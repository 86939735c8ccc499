// The vault's cache: each kind's entities kept in one vector, found by id through an index of
// views into the entities' own ids, and each entity's path to its id.
#pragma once

#include <tbb/parallel_invoke.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/vault/entities.h"

namespace quorla::vault {

// Entities by id, in no defined order. A later entity with an id already held replaces the
// earlier one in its place.
template <typename Entity>
class EntityTable {
 public:
  EntityTable() = default;
  // Takes the entities as they are, keeping the last of each id.
  explicit EntityTable(std::vector<Entity> entities) : entities_(std::move(entities)) {
    index_.reserve(entities_.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entities_.size(); ++i) {
      const auto found = index_.find(entities_[i].id);
      if (found != index_.end()) {
        // The key views the id being replaced: it goes first, and comes back on the new one.
        const std::uint32_t slot = found->second;
        index_.erase(found);
        entities_[slot] = std::move(entities_[i]);
        index_.emplace(entities_[slot].id, slot);
        continue;
      }
      if (kept != i)
        entities_[kept] = std::move(entities_[i]);
      index_.emplace(entities_[kept].id, static_cast<std::uint32_t>(kept));
      ++kept;
    }
    entities_.resize(kept);
  }

  // The same table, with `alongside(entities)` run while the index is built: both only read
  // the entities, which stay where they are when the table takes their vector.
  template <typename F>
  static EntityTable build_alongside(std::vector<Entity> entities, F&& alongside) {
    EntityTable table;
    bool unique = false;
    tbb::parallel_invoke([&] { alongside(std::as_const(entities)); },
                         [&] { unique = table.index_unique(entities); });
    if (!unique)
      return EntityTable(std::move(entities));
    table.entities_ = std::move(entities);
    return table;
  }

  // The index views the entities' ids, so a copy indexes its own.
  EntityTable(const EntityTable& other) : entities_(other.entities_) { reindex(); }
  EntityTable& operator=(const EntityTable& other) {
    if (this != &other) {
      entities_ = other.entities_;
      reindex();
    }
    return *this;
  }
  // Moving the vector keeps its elements where they are, and the views with them.
  EntityTable(EntityTable&&) noexcept = default;
  EntityTable& operator=(EntityTable&&) noexcept = default;

  std::size_t size() const { return entities_.size(); }
  bool empty() const { return entities_.empty(); }
  auto begin() const { return entities_.begin(); }
  auto end() const { return entities_.end(); }
  const std::vector<Entity>& entities() const { return entities_; }

  const Entity* find(std::string_view id) const {
    const auto found = index_.find(id);
    return found == index_.end() ? nullptr : &entities_[found->second];
  }
  const Entity& at(std::string_view id) const {
    if (const Entity* entity = find(id))
      return *entity;
    throw std::out_of_range("no entity with this id");
  }

  void insert_or_assign(Entity entity) {
    if (const auto found = index_.find(entity.id); found != index_.end()) {
      const std::uint32_t slot = found->second;
      index_.erase(found);
      entities_[slot] = std::move(entity);
      index_.emplace(entities_[slot].id, slot);
      return;
    }
    const std::size_t capacity = entities_.capacity();
    entities_.push_back(std::move(entity));
    // Short ids live inside the string object, which a growing vector moves.
    if (entities_.capacity() != capacity) {
      reindex();
    } else {
      index_.emplace(entities_.back().id, static_cast<std::uint32_t>(entities_.size() - 1));
    }
  }

  // The last entity takes the place of the removed one.
  bool erase(std::string_view id) {
    const auto found = index_.find(id);
    if (found == index_.end())
      return false;
    const std::uint32_t slot = found->second;
    index_.erase(found);
    const std::size_t last = entities_.size() - 1;
    if (slot != last) {
      index_.erase(entities_[last].id);
      entities_[slot] = std::move(entities_[last]);
      index_.emplace(entities_[slot].id, slot);
    }
    entities_.pop_back();
    return true;
  }

 private:
  // Indexes the entities in place, or answers false with nothing indexed when an id repeats.
  bool index_unique(const std::vector<Entity>& entities) {
    index_.reserve(entities.size());
    for (std::size_t i = 0; i < entities.size(); ++i) {
      if (!index_.emplace(entities[i].id, static_cast<std::uint32_t>(i)).second) {
        index_.clear();
        return false;
      }
    }
    return true;
  }

  void reindex() {
    index_.clear();
    index_.reserve(entities_.size());
    for (std::size_t i = 0; i < entities_.size(); ++i)
      index_.emplace(entities_[i].id, static_cast<std::uint32_t>(i));
  }

  std::vector<Entity> entities_;
  std::unordered_map<std::string_view, std::uint32_t> index_;
};

// Each entity's path to its id. The maps have no defined order.
struct VaultCache {
  EntityTable<Task> tasks;
  EntityTable<Project> projects;
  EntityTable<Area> areas;
  std::unordered_map<std::string, std::string> task_paths;
  std::unordered_map<std::string, std::string> project_paths;
  std::unordered_map<std::string, std::string> area_paths;
};

// A later entity with the same path or id replaces the earlier one.
void insert_task(VaultCache& cache, Task task);
void insert_project(VaultCache& cache, Project project);
void insert_area(VaultCache& cache, Area area);

// The three kinds built at once, each keeping the last entity of each id and of each path.
VaultCache build_cache(std::vector<Task> tasks, std::vector<Project> projects,
                       std::vector<Area> areas);

}  // namespace quorla::vault
