// The self-update extension's settings as the hosting configuration gives them: the manifest
// endpoints (https only) and the minisign public key.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/extensions/updater/minisign.h"

namespace quorla::ext::updater {

inline constexpr std::string_view kInsecureEndpointError =
    "The configured updater endpoint must use a secure protocol like `https`.";

struct UpdaterSettings {
  std::vector<std::string> endpoints;
  PublicKey pubkey;

  // {"endpoints": ["https://..."], "pubkey": "<base64 of the key file>"}. An endpoint that is
  // not an https address is refused; there is no switch that allows one.
  static std::expected<UpdaterSettings, std::string> from_json(const nlohmann::json& value);
};

// True for an absolute https URL with a host.
bool is_https_url(std::string_view url);

}  // namespace quorla::ext::updater
