// Menu descriptions as a page sends them to plugin:menu|new, one JSON value per line: each is
// made or refused with an error, and releasing what was made leaves the store empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/extensions/menu/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorla::ext::menu::MenuStore;
  using quorla::ext::menu::Rid;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  MenuStore store;
  std::vector<Rid> made;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    auto json = nlohmann::json::parse(text.substr(0, end), nullptr, false);
    if (!json.is_discarded() && json.is_object()) {
      if (auto created = store.create(json, {})) {
        made.push_back(created->first);
      }
    }
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  for (Rid rid : made) {
    store.release(rid);
  }
  if (store.size() != 0) {
    std::abort();
  }
  return 0;
}
