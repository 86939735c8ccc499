// Vault initialisation against its floor: the same files listed and read in parallel without
// parsing, on all cores and on one thread; the cache's memory; list_tasks encoded as JSON.
//
// The vault (3 x 10,000 files) is generated into a temporary directory at start by
// bench/vault/gen_vault.py, unless QUORLA_BENCH_VAULT names one made earlier.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "bench/common/recording_reporter.h"
#include "src/vault/manager.h"
#include "src/vault/reader.h"
#include "src/vault/scanner.h"

extern char** environ;

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

class NullSink : public EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

// Filled in by main before the benchmarks run, since registered benchmark functions receive
// nothing but their state.
VaultConfig g_config;

// 0: all logical processors; otherwise at most that many threads.
std::optional<tbb::global_control> limit_threads(std::int64_t threads) {
  if (threads == 0)
    return std::nullopt;
  // The limit holds only while the control object lives, so callers keep the result in a local for
  // the whole benchmark. It is built in place because a global_control cannot be copied.
  return std::optional<tbb::global_control>(std::in_place,
                                            tbb::global_control::max_allowed_parallelism,
                                            static_cast<std::size_t>(threads));
}

void BM_InitVault(benchmark::State& state) {
  const auto limit = limit_threads(state.range(0));
  const auto sink = std::make_shared<NullSink>();
  std::size_t tasks = 0;
  for (auto _ : state) {
    // Start-up's case: an empty manager. Dropping the filled one is not part of it.
    auto manager = std::make_unique<VaultManager>();
    if (!init_vault_manager(*manager, g_config, sink))
      state.SkipWithError("init_vault failed");
    // Counting the tasks and destroying the manager both happen with the clock stopped.
    state.PauseTiming();
    tasks = list_tasks(*manager)->size();
    manager.reset();
    state.ResumeTiming();
  }
  state.counters["tasks"] = static_cast<double>(tasks);
}

// What a scan cannot avoid: listing the directories and reading every file, in parallel.
void BM_ListAndReadFloor(benchmark::State& state) {
  const auto limit = limit_threads(state.range(0));
  // Stands in for the parser: it reads the file as text and keeps only its length, so the cost of
  // reading stays and that of parsing goes.
  const std::function<std::expected<std::size_t, std::string>(const std::string&)> read =
      [](const std::string& path) -> std::expected<std::size_t, std::string> {
    auto text = read_entity_file(path);
    if (!text)
      return std::unexpected(vault_error_display(text.error()));
    return text->size();
  };
  std::size_t files = 0;
  for (auto _ : state) {
    // Reset each time, so the counter shows one pass and not the sum of all iterations.
    files = 0;
    for (const std::string* dir :
         {&g_config.tasks_dir, &g_config.projects_dir, &g_config.areas_dir}) {
      const auto paths = list_entity_files(*dir, g_config.ignore);
      files += parse_files<std::size_t>(*dir, paths, read).size();
    }
  }
  state.counters["files"] = static_cast<double>(files);
}

void BM_ListTasksAsJson(benchmark::State& state) {
  // The vault is loaded once, outside the timed loop; an iteration covers fetching the list,
  // building the JSON value and dumping it to a string.
  VaultManager manager;
  if (!init_vault_manager(manager, g_config, std::make_shared<NullSink>())) {
    state.SkipWithError("init_vault failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto tasks = list_tasks(manager);
    const nlohmann::ordered_json json = *tasks;
    bytes = json.dump().size();
  }
  state.counters["tasks"] = static_cast<double>(list_tasks(manager)->size());
  state.counters["json_bytes"] = static_cast<double>(bytes);
}

// The arguments are thread counts for limit_threads and become part of the run names, such as
// BM_InitVault/0/real_time, which main looks up. Changing them, or dropping UseRealTime, means
// changing those strings too.
BENCHMARK(BM_InitVault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListAndReadFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListTasksAsJson)->Unit(benchmark::kMillisecond)->UseRealTime();

std::size_t heap_in_use() {
  // Returns free heap pages to the system, so a resident size read right after this is not swollen
  // by blocks already freed.
  malloc_trim(0);
  return mallinfo2().uordblks;
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  // The first two fields are the total and the resident size, both in pages: with 4,096-byte
  // pages, 25,600 resident pages are 100 MiB. If the file cannot be read, the result is 0.
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

void report_cache_memory() {
  // The heap is measured before the resident size, here and below, because heap_in_use also trims.
  const std::size_t heap_before = heap_in_use();
  const std::size_t rss_before = resident_bytes();
  // Has to stay alive until both later measurements are taken, or the cache would be gone from
  // them.
  VaultManager manager;
  if (!init_vault_manager(manager, g_config, std::make_shared<NullSink>()))
    return;
  const std::size_t heap_after = heap_in_use();
  const std::size_t rss_after = resident_bytes();
  std::printf(
      "cache memory: %.1f MiB on the heap, %.1f MiB resident growth, for %zu entities\n",
      static_cast<double>(heap_after - heap_before) / (1024.0 * 1024.0),
      static_cast<double>(rss_after - rss_before) / (1024.0 * 1024.0),
      list_tasks(manager)->size() + list_projects(manager)->size() + list_areas(manager)->size());
}

bool generate_vault(const fs::path& out) {
  const std::string script = QUORLA_SOURCE_DIR "/bench/vault/gen_vault.py";
  const std::string dir = out.string();
  // The array borrows the characters of script and dir, which outlive the spawn call, and ends
  // with the null pointer that posix_spawnp requires. The const_cast only fits its parameter type.
  const char* argv[] = {"python3", script.c_str(), dir.c_str(), "--tasks", "10000", "--projects",
                        "10000",   "--areas",      "10000",     "--seed",  "1",     nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return false;
  }
  int status = 0;
  // True only for a normal exit with status 0; a script ended by a signal counts as a failure.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace quorla::vault

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace quorla::vault;
  // The 10,000-file limit warning is expected here: each directory holds exactly that many.
  spdlog::set_level(spdlog::level::err);

  // Set only when this run made the directory, so a vault named by the environment variable is
  // never removed.
  std::optional<fs::path> generated;
  fs::path root;
  if (const char* given = std::getenv("QUORLA_BENCH_VAULT")) {
    root = given;
  } else {
    std::string pattern = (fs::temp_directory_path() / "quorla-bench-vault-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so pattern must be a writable string and holds
    // the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
      return 1;
    root = pattern;
    generated = root;
    if (!generate_vault(root)) {
      std::fprintf(stderr, "could not generate the benchmark vault\n");
      fs::remove_all(root);
      return 1;
    }
  }
  g_config = VaultConfig{(root / "tasks").string(), (root / "projects").string(),
                         (root / "areas").string(), std::nullopt};

  // Takes the library's own flags out of argv, so a filter may leave some benchmarks unrun.
  benchmark::Initialize(&argc, argv);
  quorla::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Both runs report in milliseconds, so the quotient has no unit: 300 ms over a floor of 200 ms
  // prints 1.50x. If a filter left either run out, or the floor is 0, it gives 0.
  auto ratio = [&](const char* init, const char* floor) {
    const auto a = reporter.times.find(init), b = reporter.times.find(floor);
    if (a == reporter.times.end() || b == reporter.times.end() || b->second == 0)
      return 0.0;
    return a->second / b->second;
  };
  std::printf("init_vault / floor, all cores: %.2fx (target at most 1.5x)\n",
              ratio("BM_InitVault/0/real_time", "BM_ListAndReadFloor/0/real_time"));
  std::printf("init_vault / floor, one thread: %.2fx\n",
              ratio("BM_InitVault/1/real_time", "BM_ListAndReadFloor/1/real_time"));
  // Loads a fresh vault of its own, outside the benchmarks, so it runs even when a filter selects
  // none of them.
  report_cache_memory();

  benchmark::Shutdown();
  if (generated)
    fs::remove_all(*generated);
  return 0;
}
