/*
 * Turns vault directories into vectors of entities in two steps: a sequential listing that
 * collects paths, then a parallel parse over them. list_entity_files compiles the ignore patterns,
 * opens the directory and pulls names through MarkdownEntries until the listing or the file limit
 * ends. The single-kind scans pass those paths to parse_files, which gets an arena of its own.
 * scan_vault instead runs the three kinds in one arena with a common set of per-thread scratches,
 * and goes back to the single-kind scans when that arena cannot be built.
 */
#include "src/vault/scanner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_invoke.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <system_error>

#include "base/errno_text.h"
#include "base/utf8.h"
#include "src/vault/markdown_name.h"
#include "src/vault/reader.h"

namespace quorla::vault {
namespace {

// A unique_ptr does not call its deleter on a null pointer, so a failed opendir does not reach
// closedir.
struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The type of the entry itself (a link is not followed), from the listing where it tells.
bool is_regular_file(DIR* dir, const dirent& entry) {
  // Some file systems do not report a type in the listing; those entries cost one extra stat, the
  // others none.
  if (entry.d_type != DT_UNKNOWN)
    return entry.d_type == DT_REG;
  struct stat info;
  // The name is resolved against the open directory, not its path text. An entry deleted since it
  // was listed fails here and is skipped.
  if (::fstatat(::dirfd(dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  return S_ISREG(info.st_mode);
}

// Hands out the accepted entries of a listing one at a time, at most `remaining` of them; entries
// it skips do not count.
class MarkdownEntries {
 public:
  MarkdownEntries(DIR* dir, const std::string& directory, const std::optional<GlobSet>& ignore)
      : dir_(dir), directory_(directory), ignore_(ignore) {}

  // The next accepted entry's path, or none at the end of the listing or of the limit.
  std::optional<std::string> next_markdown_entry() {
    if (remaining_ == 0)
      return std::nullopt;
    // Counted before the search, so a call that finds nothing uses up a turn too. With a limit of
    // 10,000, the 10,001st call returns none without reading the listing again.
    --remaining_;
    while (const dirent* entry = ::readdir(dir_)) {
      if (!is_regular_file(dir_, *entry))
        continue;
      const std::string_view name(entry->d_name);
      // Patterns are matched against the bare file name as the file system gives it, not the path
      // or the repaired UTF-8 text. This comes before the extension test, so an ignored file of
      // another type is logged as well.
      if (ignore_ && ignore_->matches(name)) {
        log::debug(kScannerTarget, "Ignoring file (matched pattern): {}", path_of(name));
        continue;
      }
      if (!has_markdown_extension(name))
        continue;
      return path_of(name);
    }
    // The end of the listing, or a listing error, which ends it too.
    return std::nullopt;
  }

 private:
  std::string path_of(std::string_view name) const {
    std::string path = directory_;
    // Both "/v/tasks" and "/v/tasks/" give "/v/tasks/a.md" for the name "a.md".
    if (!path.ends_with('/'))
      path += '/';
    path += base::utf8_lossy(name);
    return path;
  }

  // The stream, directory text and ignore set are borrowed, so they must outlive this object;
  // list_entity_files declares them first.
  DIR* dir_;
  const std::string& directory_;
  const std::optional<GlobSet>& ignore_;
  std::size_t remaining_ = kMaxFilesPerDirectory;
};

std::expected<std::unique_ptr<tbb::task_arena>, std::string> try_make_pool() {
  try {
    auto pool = std::make_unique<tbb::task_arena>();
    // An arena otherwise initializes itself on first use. Doing it here makes a failure surface
    // inside this try block, as a value and not as an exception in the middle of a scan.
    pool->initialize();
    return pool;
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

template <typename Entity>
using FileParser = std::expected<Entity, VaultError> (*)(std::string_view, ReadScratch&);

// Each of the pool's threads reads with a scratch of its own, kept for the scan.
template <typename Entity>
std::function<std::expected<Entity, std::string>(const std::string&)> parse_with(
    FileParser<Entity> parse, tbb::enumerable_thread_specific<ReadScratch>& scratch) {
  // The returned function holds a reference to the scratch storage, so it must not be called after
  // that storage is gone.
  return [parse, &scratch](const std::string& path) -> std::expected<Entity, std::string> {
    // local() creates the calling thread's scratch on its first file and returns the same one for
    // later files.
    auto entity = parse(path, scratch.local());
    if (!entity)
      return std::unexpected(vault_error_display(entity.error()));
    return std::move(*entity);
  };
}

template <typename Entity>
std::vector<Entity> scan_with(const std::string& directory, const IgnorePatterns& patterns,
                              FileParser<Entity> parse) {
  const std::vector<std::string> paths = list_entity_files(directory, patterns);
  // Leaving here means an empty or missing directory never costs a thread pool.
  if (paths.empty())
    return {};
  tbb::enumerable_thread_specific<ReadScratch> scratch;
  return parse_files<Entity>(directory, paths, parse_with(parse, scratch));
}

// One kind's scan on the pool the caller runs in.
template <typename Entity>
std::vector<Entity> scan_in_pool(const std::string& directory, const IgnorePatterns& patterns,
                                 FileParser<Entity> parse,
                                 tbb::enumerable_thread_specific<ReadScratch>& scratch) {
  const std::vector<std::string> paths = list_entity_files(directory, patterns);
  if (paths.empty())
    return {};
  // Uses the arena the caller is already in; parse_files would build another one for each kind.
  return parse_files_in_pool<Entity>(paths, parse_with(parse, scratch));
}

}  // namespace

std::vector<Task> scan_directory(const std::string& directory, const IgnorePatterns& patterns) {
  return scan_with<Task>(directory, patterns, parse_task_file);
}

std::vector<Project> scan_projects_directory(const std::string& directory,
                                             const IgnorePatterns& patterns) {
  return scan_with<Project>(directory, patterns, parse_project_file);
}

std::vector<Area> scan_areas_directory(const std::string& directory,
                                       const IgnorePatterns& patterns) {
  return scan_with<Area>(directory, patterns, parse_area_file);
}

VaultScan scan_vault(const std::string& tasks_dir, const std::string& projects_dir,
                     const std::string& areas_dir, const IgnorePatterns& patterns,
                     const std::function<void()>& alongside) {
  VaultScan scan;
  auto pool = try_make_pool();
  // Each directory's own scan then tries again and says what failed.
  if (!pool) {
    // Without the shared pool the extra work still runs once, to its end, before the first scan
    // starts.
    if (alongside)
      alongside();
    scan.tasks = scan_directory(tasks_dir, patterns);
    scan.projects = scan_projects_directory(projects_dir, patterns);
    scan.areas = scan_areas_directory(areas_dir, patterns);
    return scan;
  }
  // Declared outside the arena's work so that it outlives the three parses that refer to it.
  tbb::enumerable_thread_specific<ReadScratch> scratch;
  (*pool)->execute([&] {
    // Returns after all four functions have finished, which keeps the captured references valid.
    // Each scan assigns a different member of the result, so they need no lock.
    tbb::parallel_invoke(
        [&] {
          if (alongside)
            alongside();
        },
        [&] { scan.tasks = scan_in_pool<Task>(tasks_dir, patterns, parse_task_file, scratch); },
        [&] {
          scan.projects =
              scan_in_pool<Project>(projects_dir, patterns, parse_project_file, scratch);
        },
        [&] { scan.areas = scan_in_pool<Area>(areas_dir, patterns, parse_area_file, scratch); });
  });
  return scan;
}

std::unique_ptr<tbb::task_arena> make_scan_pool(const std::string& directory) {
  auto pool = try_make_pool();
  if (!pool) {
    log::error(kScannerTarget, "Failed to create thread pool for scanning {}: {}", directory,
               pool.error());
    return nullptr;
  }
  return std::move(*pool);
}

void advise_huge_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  // Rounds the start up and the end down to 2 MiB boundaries, so memory outside the given bytes is
  // not advised. For 6 MiB starting at address 5 MiB, first is 6 MiB and last is 10 MiB, which
  // advises 4 MiB. A block that holds no whole huge page gives first >= last and no call.
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kHugePage - 1);
  // Advice only: a kernel without huge pages leaves the memory as it is.
  if (first < last)
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

bool is_existing_directory(const std::string& path) {
  // A text with a zero byte would name a shorter path than the one given.
  if (path.find('\0') != std::string::npos)
    return false;
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<GlobSet> build_ignore_set(const IgnorePatterns& patterns) {
  if (!patterns)
    return std::nullopt;
  std::vector<GlobPattern> compiled;
  compiled.reserve(patterns->size());
  for (const std::string& pattern : *patterns) {
    auto glob = GlobPattern::compile(pattern);
    // One bad pattern does not disable the others. If none compiles, the result is an empty set,
    // which differs from the missing set returned for no list.
    if (!glob) {
      log::warn(kScannerTarget, "Invalid ignore pattern '{}': {} (skipping)", pattern,
                glob.error());
      continue;
    }
    compiled.push_back(std::move(*glob));
  }
  log::debug(kScannerTarget, "Built ignore set with {} patterns", patterns->size());
  return GlobSet(std::move(compiled));
}

std::vector<std::string> list_entity_files(const std::string& directory,
                                           const IgnorePatterns& patterns) {
  log::debug(kScannerTarget, "Scanning directory: {}", directory);
  // Built before the directory is checked, so invalid patterns are warned about even when the
  // directory is missing.
  const std::optional<GlobSet> ignore = build_ignore_set(patterns);

  if (!is_existing_directory(directory)) {
    log::debug(kScannerTarget, "Directory does not exist or is not a directory: {}", directory);
    return {};
  }
  const DirHandle dir(::opendir(directory.c_str()));
  if (!dir) {
    log::warn(kScannerTarget, "Failed to read directory {}: {}", directory,
              base::errno_text(errno));
    return {};
  }

  std::vector<std::string> paths;
  MarkdownEntries entries(dir.get(), directory, ignore);
  while (auto path = entries.next_markdown_entry())
    paths.push_back(std::move(*path));

  log::debug(kScannerTarget, "Found {} .md files to process in {}", paths.size(), directory);
  // The listing stops at the limit without looking further, so a directory with exactly that many
  // accepted files gets the warning too.
  if (paths.size() == kMaxFilesPerDirectory) {
    log::warn(kScannerTarget,
              "Directory {} contains {} or more files - processing limited to {} for safety",
              directory, kMaxFilesPerDirectory, kMaxFilesPerDirectory);
  }
  return paths;
}

}  // namespace quorla::vault
