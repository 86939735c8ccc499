// Any text from a page must parse or give an error, and what parses must name one key whose
// canonical text reads back as the same shortcut.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/extensions/global_shortcut/accelerator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorla::ext::global_shortcut::parse_accelerator;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = parse_accelerator(text);
  if (!parsed) {
    if (parsed.error().empty())
      std::abort();
    return 0;
  }
  if (parsed->keysym == 0 || parsed->key.empty())
    std::abort();
  auto again = parse_accelerator(parsed->to_string());
  if (!again || !(*again == *parsed) || again->to_string() != parsed->to_string())
    std::abort();
  return 0;
}
