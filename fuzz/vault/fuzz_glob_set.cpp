// Any ignore patterns and names: the set answers as its patterns tried one at a time, with no
// crash or sanitizer report. The input is lines; its first byte gives how many of them (1 to 16)
// are patterns, the rest are names.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "src/vault/glob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorla::vault;
  if (size == 0)
    return 0;
  const std::size_t pattern_lines = 1 + data[0] % 16;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<std::string_view> lines;
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;
       text.remove_prefix(end + 1)) {
    lines.push_back(text.substr(0, end));
  }
  lines.push_back(text);

  std::vector<GlobPattern> patterns;
  const std::size_t split = std::min(pattern_lines, lines.size());
  for (std::size_t i = 0; i < split; ++i) {
    if (auto pattern = GlobPattern::compile(lines[i]))
      patterns.push_back(std::move(*pattern));
  }
  const GlobSet set(patterns);
  for (std::size_t i = split; i < lines.size(); ++i) {
    const bool one_at_a_time =
        std::any_of(patterns.begin(), patterns.end(),
                    [&](const GlobPattern& p) { return p.matches(lines[i]); });
    if (set.matches(lines[i]) != one_at_a_time)
      std::abort();
  }
  return 0;
}
