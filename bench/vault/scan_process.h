// What the whole-process scan measurements share: the thread limit from the command line and
// the peak resident memory, printed on one line before the process leaves without tearing
// anything down (start-up keeps what it built, and so does the floor).
#pragma once

#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace quorla::bench {

// "THREADS TASKS PROJECTS AREAS": 0 threads means all logical processors.
struct ScanArguments {
  std::size_t threads = 0;
  std::string tasks_dir, projects_dir, areas_dir;
};

inline std::optional<ScanArguments> scan_arguments(int argc, char** argv) {
  if (argc != 5)
    return std::nullopt;
  return ScanArguments{static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)), argv[2],
                       argv[3], argv[4]};
}

// The arguments, or the usage printed and the process ended. Logging is kept to errors: the
// 10,000-file limit warning is expected for the larger vaults.
inline ScanArguments scan_arguments_or_exit(int argc, char** argv) {
  auto arguments = scan_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "usage: %s THREADS TASKS_DIR PROJECTS_DIR AREAS_DIR\n", argv[0]);
    std::exit(2);
  }
  spdlog::set_level(spdlog::level::err);
  return *std::move(arguments);
}

inline std::optional<tbb::global_control> limit_threads(std::size_t threads) {
  if (threads == 0)
    return std::nullopt;
  return std::optional<tbb::global_control>(std::in_place,
                                            tbb::global_control::max_allowed_parallelism, threads);
}

// Prints "files=N bytes=B peak_rss_kib=M" and ends the process at once.
[[noreturn]] inline void report_and_exit(std::size_t files, std::size_t bytes) {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("files=%zu bytes=%zu peak_rss_kib=%ld\n", files, bytes, usage.ru_maxrss);
  std::fflush(stdout);
  ::_exit(0);
}

}  // namespace quorla::bench
