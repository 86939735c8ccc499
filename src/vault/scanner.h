// The directory scanner: turns one vault directory into its entities. It lists the directory (not
// recursively), keeps at most 10,000 Markdown files whose names the ignore patterns do not match,
// and parses them in parallel on a worker pool built for this scan alone. Results come in listing
// order. It never fails: a missing or unreadable directory gives an empty list, a file that does
// not parse is left out with a warning.
#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/log.h"
#include "src/vault/entities.h"
#include "src/vault/glob.h"

namespace quorla::vault {

inline constexpr std::size_t kMaxFilesPerDirectory = 10000;
inline constexpr std::string_view kScannerTarget = "quorla_desktop_lib::vault::scanner";

using IgnorePatterns = std::optional<std::vector<std::string>>;

// True when `path` names an existing directory, following symbolic links.
bool is_existing_directory(const std::string& path);

// Compiles the patterns into one case-insensitive set. No list gives no set; invalid patterns are
// skipped with a warning.
std::optional<GlobSet> build_ignore_set(const IgnorePatterns& patterns);

// The listing and filtering steps: the paths to parse, in listing order, built as the directory
// text, a "/" unless it already ends with one, and the file name (invalid UTF-8 replaced).
std::vector<std::string> list_entity_files(const std::string& directory,
                                           const IgnorePatterns& patterns);

// The three scans: list, filter and parse one directory with the kind's file reader.
std::vector<Task> scan_directory(const std::string& directory, const IgnorePatterns& patterns);
std::vector<Project> scan_projects_directory(const std::string& directory,
                                             const IgnorePatterns& patterns);
std::vector<Area> scan_areas_directory(const std::string& directory,
                                       const IgnorePatterns& patterns);

// Asks for transparent huge pages over the whole 2 MiB pages inside the bytes (not yet touched):
// one fault per 2 MiB instead of one per 4 KiB for the scan's large result vectors.
void advise_huge_pages(void* data, std::size_t bytes);

// The parallel step over the listed paths, on the pool the caller runs in (inside a task
// arena's execute, or TBB's default one). `parse` answers the entity or the display text of the
// error; it is called from the pool's threads, once per path.
template <typename Entity>
std::vector<Entity> parse_files_in_pool(
    const std::vector<std::string>& paths,
    const std::function<std::expected<Entity, std::string>(const std::string&)>& parse) {
  // Parsed in place; the failures' slots are closed up afterwards.
  std::vector<Entity> entities;
  entities.reserve(paths.size());
  advise_huge_pages(entities.data(), paths.size() * sizeof(Entity));
  entities.resize(paths.size());
  std::vector<unsigned char> parsed(paths.size(), 0);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size()), [&](const auto& range) {
    for (std::size_t i = range.begin(); i != range.end(); ++i) {
      auto entity = parse(paths[i]);
      if (!entity) {
        log::warn(kScannerTarget, "Failed to parse file {}: {}", paths[i], entity.error());
        continue;
      }
      log::debug(kScannerTarget, "Successfully parsed: {}", paths[i]);
      entities[i] = std::move(*entity);
      parsed[i] = 1;
    }
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entities.size(); ++i) {
    if (!parsed[i])
      continue;
    if (kept != i)
      entities[kept] = std::move(entities[i]);
    ++kept;
  }
  entities.resize(kept);
  return entities;
}

// A worker pool built for one scan, or none (logged for `directory`) when the system refuses one.
std::unique_ptr<tbb::task_arena> make_scan_pool(const std::string& directory);

// The same step on a pool built for it alone.
template <typename Entity>
std::vector<Entity> parse_files(
    const std::string& directory, const std::vector<std::string>& paths,
    const std::function<std::expected<Entity, std::string>(const std::string&)>& parse) {
  const std::unique_ptr<tbb::task_arena> pool = make_scan_pool(directory);
  if (!pool)
    return {};
  std::vector<Entity> entities;
  pool->execute([&] { entities = parse_files_in_pool<Entity>(paths, parse); });
  return entities;
}

// Each kind's entities, as scan_directory and its siblings give them.
struct VaultScan {
  std::vector<Task> tasks;
  std::vector<Project> projects;
  std::vector<Area> areas;
};

// The three scans on one pool: the listings run side by side and the three parses share the
// pool's threads, so no processor waits for one directory's last files before the next begins.
// `alongside` runs on the pool at the same time (work that touches none of the files parsed).
// Without a pool the scans run one after another, each as scan_directory runs.
VaultScan scan_vault(const std::string& tasks_dir, const std::string& projects_dir,
                     const std::string& areas_dir, const IgnorePatterns& patterns,
                     const std::function<void()>& alongside = {});

}  // namespace quorla::vault
