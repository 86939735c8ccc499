// The scan's floor as a whole process: the same directories listed as the scan lists them and
// every file read in parallel on the same kind of pool, each text kept until the process ends.
// Nothing is checked or parsed. Usage as scan_driver's.
#include <fcntl.h>
#include <sys/stat.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/vault/scan_process.h"
#include "src/vault/scanner.h"

namespace {

std::string read_whole(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0)
    return text;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t used = 0;
    while (used < text.size()) {
      const ssize_t count = ::read(fd, text.data() + used, text.size() - used);
      if (count <= 0)
        break;
      used += static_cast<std::size_t>(count);
    }
    text.resize(used);
  }
  ::close(fd);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorla;
  const auto arguments = bench::scan_arguments_or_exit(argc, argv);
  const auto limit = bench::limit_threads(arguments.threads);
  // Kept until the process ends, as the scan's entities are.
  auto* kept = new std::vector<std::vector<std::string>>();
  std::size_t files = 0, bytes = 0;
  for (const std::string* dir :
       {&arguments.tasks_dir, &arguments.projects_dir, &arguments.areas_dir}) {
    const std::vector<std::string> paths = vault::list_entity_files(*dir, std::nullopt);
    std::vector<std::string>& texts = kept->emplace_back(paths.size());
    tbb::task_arena pool;
    pool.execute([&] {
      tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size()), [&](const auto& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i)
          texts[i] = read_whole(paths[i]);
      });
    });
    files += paths.size();
    for (const std::string& text : texts)
      bytes += text.size();
  }
  bench::report_and_exit(files, bytes);
}
