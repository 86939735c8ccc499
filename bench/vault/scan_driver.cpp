// Start-up's scan as a whole process: one init_vault of the given directories, then exit.
// Usage: scan_driver THREADS TASKS_DIR PROJECTS_DIR AREAS_DIR (0 threads: every processor).
#include <cstdio>
#include <memory>

#include "bench/vault/scan_process.h"
#include "src/vault/manager.h"

namespace {

class NullSink : public quorla::vault::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const nlohmann::json&) override {
    return {};
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace quorla;
  const auto arguments = bench::scan_arguments_or_exit(argc, argv);
  const auto limit = bench::limit_threads(arguments.threads);
  // Left to the process's end, as the application leaves it.
  auto* manager = new vault::VaultManager();
  if (!vault::init_vault_manager(*manager,
                                 vault::VaultConfig{arguments.tasks_dir, arguments.projects_dir,
                                                    arguments.areas_dir, std::nullopt},
                                 std::make_shared<NullSink>())) {
    std::fprintf(stderr, "init_vault failed\n");
    return 1;
  }
  const std::size_t entities = manager->read_state([](const vault::VaultState& state) {
    return state.cache.tasks.size() + state.cache.projects.size() + state.cache.areas.size();
  });
  bench::report_and_exit(entities, 0);
}
