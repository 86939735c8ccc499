// Ignore patterns at scale: vault initialisation and the listing alone with 1,000 and 10,000
// patterns of the shapes users write, against the same work with no patterns; and the names
// matched by the set against the same patterns tried one at a time.
//
// Vault initialisation alternates the three pattern counts round by round and prints each
// ratio's median and range. None of the patterns matches a file of the vault, so every run
// parses the same files.
#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "bench/common/bench_vault.h"
#include "bench/common/recording_reporter.h"
#include "src/vault/glob.h"
#include "src/vault/manager.h"
#include "src/vault/scanner.h"

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

using bench::NullSink;

VaultConfig g_config;
std::vector<std::string> g_names;  // every file name of the three directories

// `count` patterns cycling through the usual shapes: an extension, a folder, a name prefix that
// shares its first word with the vault's names, a name anywhere below, an exact name, a suffix
// that shares ".md", and one with a class.
std::vector<std::string> realistic_patterns(std::size_t count) {
  static constexpr std::array<const char*, 6> kWords = {"print", "ask",  "review",
                                                        "book",  "call", "client"};
  std::vector<std::string> patterns;
  patterns.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    switch (i % 7) {
      case 0:
        patterns.push_back(fmt::format("*.old{}", i));
        break;
      case 1:
        patterns.push_back(fmt::format("archive-{}/**", i));
        break;
      case 2:
        patterns.push_back(fmt::format("{}-old-{}*", kWords[i % kWords.size()], i));
        break;
      case 3:
        patterns.push_back(fmt::format("**/scratch-{}.md", i));
        break;
      case 4:
        patterns.push_back(fmt::format("inbox-{}.md", i));
        break;
      case 5:
        patterns.push_back(fmt::format("*.{}.md", i));
        break;
      default:
        patterns.push_back(fmt::format("tmp-{}-[0-9]*.md", i));
        break;
    }
  }
  return patterns;
}

VaultConfig config_with(std::int64_t patterns) {
  VaultConfig config = g_config;
  if (patterns > 0)
    config.ignore = realistic_patterns(static_cast<std::size_t>(patterns));
  return config;
}

// The scanner's own share: listing and filtering the three directories, the set built each time.
// Argument: the number of patterns; 0 is no pattern list at all.
void BM_ListFiles(benchmark::State& state) {
  const VaultConfig config = config_with(state.range(0));
  std::size_t files = 0;
  for (auto _ : state) {
    files = 0;
    for (const std::string* dir : {&config.tasks_dir, &config.projects_dir, &config.areas_dir})
      files += list_entity_files(*dir, config.ignore).size();
  }
  state.counters["files"] = static_cast<double>(files);
}

// Matching alone, on a tenth of the names, so that trying 1,000 patterns one at a time stays short.
std::vector<GlobPattern> compiled(std::size_t count) {
  std::vector<GlobPattern> patterns;
  for (const std::string& text : realistic_patterns(count))
    patterns.push_back(*GlobPattern::compile(text));
  return patterns;
}

void BM_MatchNamesWithSet(benchmark::State& state) {
  const GlobSet set(compiled(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::size_t matched = 0;
    for (std::size_t i = 0; i < g_names.size(); i += 10)
      matched += set.matches(g_names[i]) ? 1 : 0;
    benchmark::DoNotOptimize(matched);
  }
}

void BM_MatchNamesOneAtATime(benchmark::State& state) {
  const std::vector<GlobPattern> patterns = compiled(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    std::size_t matched = 0;
    for (std::size_t i = 0; i < g_names.size(); i += 10) {
      matched += std::any_of(patterns.begin(), patterns.end(),
                             [&](const GlobPattern& p) { return p.matches(g_names[i]); })
                     ? 1
                     : 0;
    }
    benchmark::DoNotOptimize(matched);
  }
}

BENCHMARK(BM_ListFiles)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MatchNamesWithSet)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatchNamesOneAtATime)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall time of one init_vault into an empty manager; dropping the filled one is not counted.
double init_vault_seconds(const VaultConfig& config, const std::shared_ptr<EventSink>& sink) {
  auto manager = std::make_unique<VaultManager>();
  const auto start = std::chrono::steady_clock::now();
  const bool done = init_vault_manager(*manager, config, sink).has_value();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return done ? took.count() : 0.0;
}

constexpr std::array<std::int64_t, 3> kCounts = {0, 1000, 10000};
// Per pattern count, each round's time and its ratio to the same round's time without patterns.
std::array<std::vector<double>, kCounts.size()> g_init_seconds, g_init_ratios;

// One iteration is a round of init_vault with each pattern count in turn, the order turning
// each round, so that a change in the machine's load falls on all three alike.
void BM_InitVaultRounds(benchmark::State& state) {
  std::array<VaultConfig, kCounts.size()> configs;
  for (std::size_t i = 0; i < kCounts.size(); ++i)
    configs[i] = config_with(kCounts[i]);
  const auto sink = std::make_shared<NullSink>();
  init_vault_seconds(configs[0], sink);  // warms the page cache and the heap
  std::size_t round = 0;
  for (auto _ : state) {
    std::array<double, kCounts.size()> times{};
    for (std::size_t k = 0; k < kCounts.size(); ++k) {
      const std::size_t which = (round + k) % kCounts.size();
      times[which] = init_vault_seconds(configs[which], sink);
    }
    if (times[0] <= 0) {
      state.SkipWithError("init_vault failed");
      break;
    }
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
      g_init_seconds[i].push_back(times[i]);
      g_init_ratios[i].push_back(times[i] / times[0]);
    }
    ++round;
  }
}

// The patterns act only in the listing, so the listing's added time is what they add to
// init_vault; on a loaded machine this is the steadier figure.
void report_init_rounds(const std::map<std::string, double>& times) {
  auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  for (std::size_t i = 1; i < kCounts.size(); ++i) {
    const std::vector<double>& ratios = g_init_ratios[i];
    if (ratios.empty())
      continue;
    const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(
        "init_vault, %lld patterns / none: median %.3fx, %.3f-%.3fx over %zu rounds (median "
        "%.0f ms against %.0f ms)%s\n",
        static_cast<long long>(kCounts[i]), median(ratios), *low, *high, ratios.size(),
        median(g_init_seconds[i]) * 1000.0, median(g_init_seconds[0]) * 1000.0,
        kCounts[i] == 1000 ? "; target at most 1.2x" : "");
    const auto with = times.find(fmt::format("BM_ListFiles/{}/real_time", kCounts[i]));
    const auto without = times.find("BM_ListFiles/0/real_time");
    if (with != times.end() && without != times.end()) {
      const double added = (with->second - without->second) / 1000.0;  // in seconds
      std::printf("  the listing's added %.1f ms over init_vault's median: %.3fx\n", added * 1000.0,
                  1.0 + added / median(g_init_seconds[0]));
    }
  }
}

BENCHMARK(BM_InitVaultRounds)->Iterations(11)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::string> file_names(const VaultConfig& config) {
  std::vector<std::string> names;
  for (const std::string* dir : {&config.tasks_dir, &config.projects_dir, &config.areas_dir}) {
    for (const auto& entry : fs::directory_iterator(*dir))
      names.push_back(entry.path().filename().string());
  }
  return names;
}

}  // namespace
}  // namespace quorla::vault

int main(int argc, char** argv) {
  using namespace quorla::vault;
  // The 10,000-file limit warning is expected here: each directory holds exactly that many.
  spdlog::set_level(spdlog::level::err);

  const quorla::bench::BenchVault vault;
  if (!vault.ready())
    return 1;
  g_config = vault.config();
  g_names = file_names(g_config);

  // Equal work needs patterns that leave every file in.
  const GlobSet largest(compiled(10000));
  const auto ignored = std::count_if(g_names.begin(), g_names.end(), [&](const std::string& name) {
    return largest.matches(name);
  });
  if (ignored != 0)
    std::fprintf(stderr, "warning: the patterns ignore %td files of the vault\n", ignored);

  benchmark::Initialize(&argc, argv);
  quorla::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  // Each ratio whose two runs were selected.
  auto print_ratio = [&](const char* what, const std::string& with, const std::string& without) {
    const auto a = reporter.times.find(with + "/real_time");
    const auto b = reporter.times.find(without + "/real_time");
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::printf("%s: %.3fx\n", what, a->second / b->second);
  };
  print_ratio("listing, 1,000 patterns / none", "BM_ListFiles/1000", "BM_ListFiles/0");
  print_ratio("listing, 10,000 patterns / none", "BM_ListFiles/10000", "BM_ListFiles/0");
  print_ratio("matching, 1,000 patterns one at a time / as one set", "BM_MatchNamesOneAtATime/1000",
              "BM_MatchNamesWithSet/1000");
  report_init_rounds(reporter.times);

  benchmark::Shutdown();
  return 0;
}
