// Any bytes given to the entity file reader give a record or a VaultError: no crash, no
// sanitizer report, no leak, and every record encodes as JSON (its texts are valid UTF-8). The
// YAML reader answers the same with a parser kept from earlier inputs as with a new one.
#include "src/vault/reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename Result, typename ToJson>
void check(const Result& result, ToJson to_json) {
  if (result) {
    (void)to_json(*result).dump();
  } else {
    (void)quorla::vault::vault_error_to_json(result.error()).dump();
    (void)quorla::vault::vault_error_debug(result.error());
  }
}

// Equal trees, floats compared by their bits (a NaN equals itself).
bool same_tree(const quorla::vault::yaml::Value& a, const quorla::vault::yaml::Value& b) {
  if (a.kind() != b.kind() || a.tag() != b.tag())
    return false;
  if (const double* x = a.as_float())
    return std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(*b.as_float());
  if (const auto* x = a.as_sequence()) {
    const auto& y = *b.as_sequence();
    return x->size() == y.size() &&
           std::equal(x->begin(), x->end(), y.begin(),
                      [](const auto& p, const auto& q) { return same_tree(p, q); });
  }
  if (const auto* x = a.as_mapping()) {
    const auto& y = *b.as_mapping();
    return x->size() == y.size() &&
           std::equal(x->begin(), x->end(), y.begin(), [](const auto& p, const auto& q) {
             return same_tree(p.key, q.key) && same_tree(p.value, q.value);
           });
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorla::vault;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string_view path = "/fuzz/entity.md";

  check(parse_task_text(text, path), task_to_json);
  check(parse_project_text(text, path), project_to_json);
  check(parse_area_text(text, path), area_to_json);

  // The YAML reader on its own, also on text the splitter would not hand it.
  SplitText split = split_frontmatter(text);
  if (is_valid_utf8(text)) {
    auto documents = yaml::parse_documents(text);
    if (documents) {
      for (const yaml::Value& document : *documents) {
        (void)read_task_frontmatter(document);
        (void)read_project_frontmatter(document);
      }
    }
    if (split.yaml) {
      // A parser reused across every input answers as a new one.
      static yaml::ParserScratch scratch;
      const auto fresh = yaml::parse_first_document(*split.yaml);
      const auto reused = yaml::parse_first_document(*split.yaml, scratch);
      const bool same = fresh.has_value() == reused.has_value() &&
                        (fresh ? fresh->has_value() == reused->has_value() &&
                                     (!fresh->has_value() || same_tree(**fresh, **reused))
                               : fresh.error().message == reused.error().message);
      if (!same)
        std::abort();
    }
  }
  return 0;
}
