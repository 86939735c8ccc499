// Any bytes given to the entity file reader give a record or a VaultError: no crash, no
// sanitizer report, no leak, and every record encodes as JSON (its texts are valid UTF-8). The
// YAML reader answers the same with a parser kept from earlier inputs as with a new one.
#include "src/vault/reader.h"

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
      if (fresh.has_value() != reused.has_value() ||
          (fresh ? !(*fresh == *reused) : fresh.error().message != reused.error().message)) {
        std::abort();
      }
    }
  }
  return 0;
}
