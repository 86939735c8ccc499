/*
 * Fills the id tables and path maps of a cache, one entity at a time through the insert functions
 * or all together through build_cache. Each kind has a table and a map of its own, which lets the
 * bulk build work on the kinds in parallel without a lock.
 */
#include "src/vault/cache.h"

#include <tbb/parallel_invoke.h>

namespace quorla::vault {
namespace {

template <typename Entity>
void insert_into(EntityTable<Entity>& by_id, std::unordered_map<std::string, std::string>& by_path,
                 Entity entity) {
  // Copies the path and id before the next line moves the entity away.
  by_path.insert_or_assign(entity.path, entity.id);
  by_id.insert_or_assign(std::move(entity));
}

template <typename Entity>
void build_kind(std::vector<Entity>&& entities, EntityTable<Entity>& by_id,
                std::unordered_map<std::string, std::string>& by_path) {
  // The callback runs while the table indexes the same vector, so it may only read the entities.
  // It takes them in list order, so the last one with a path wins.
  by_id = EntityTable<Entity>::build_alongside(std::move(entities),
                                               [&](const std::vector<Entity>& built) {
                                                 by_path.reserve(built.size());
                                                 for (const Entity& entity : built)
                                                   by_path.insert_or_assign(entity.path, entity.id);
                                               });
}

}  // namespace

void insert_task(VaultCache& cache, Task task) {
  insert_into(cache.tasks, cache.task_paths, std::move(task));
}

void insert_project(VaultCache& cache, Project project) {
  insert_into(cache.projects, cache.project_paths, std::move(project));
}

void insert_area(VaultCache& cache, Area area) {
  insert_into(cache.areas, cache.area_paths, std::move(area));
}

VaultCache build_cache(std::vector<Task> tasks, std::vector<Project> projects,
                       std::vector<Area> areas) {
  VaultCache cache;
  // Returns when all three are done, so the cache is complete before it is handed out.
  tbb::parallel_invoke(
      [&] { build_kind(std::move(tasks), cache.tasks, cache.task_paths); },
      [&] { build_kind(std::move(projects), cache.projects, cache.project_paths); },
      [&] { build_kind(std::move(areas), cache.areas, cache.area_paths); });
  return cache;
}

}  // namespace quorla::vault
