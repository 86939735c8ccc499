// The release manifest ("latest.json"): the latest release's version, notes and date, and per
// platform the HTTPS address of its package and the package's minisign signature.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extensions/updater/version.h"

namespace quorla::ext::updater {

// The platform key this build reads from the manifest.
inline constexpr std::string_view kLinuxPlatformKey = "linux-x86_64";
// Manifests are small; a larger answer is refused rather than parsed.
inline constexpr std::size_t kMaxManifestBytes = 1 << 20;

struct PlatformPackage {
  std::string url;        // https only
  std::string signature;  // base64 of the minisign signature file
};

struct Manifest {
  Version version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::map<std::string, PlatformPackage> platforms;
  std::string raw;  // the manifest's JSON text as received

  static std::expected<Manifest, std::string> parse(std::string_view text);
};

}  // namespace quorla::ext::updater
