// What the release service sends: manifests, version texts and signatures over a package.
// Every input is accepted or refused with an error; nothing crashes or verifies by accident.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/extensions/updater/manifest.h"
#include "platform/extensions/updater/minisign.h"
#include "platform/extensions/updater/version.h"

namespace {

using namespace quorla::ext::updater;

// A fixed key: no input may produce a signature that verifies against it.
const PublicKey& key() {
  static const PublicKey k = [] {
    PublicKey key;
    for (std::size_t i = 0; i < key.key.size(); ++i) {
      key.key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return key;
  }();
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0:
      (void)Manifest::parse(text);
      break;
    case 1:
      if (auto version = Version::parse(text)) {
        auto again = Version::parse(version->to_string());
        if (!again || !(*again == *version)) {
          std::abort();
        }
      }
      break;
    case 2: {
      // The signature, then the package after the first NUL.
      std::size_t split = text.find('\0');
      std::string_view signature = text.substr(0, split);
      std::string_view package = split == std::string_view::npos ? "" : text.substr(split + 1);
      if (verify_signature(
              key(), signature,
              {reinterpret_cast<const std::uint8_t*>(package.data()), package.size()})) {
        std::abort();
      }
      break;
    }
    default:
      (void)PublicKey::from_base64_file(text);
      break;
  }
  return 0;
}
