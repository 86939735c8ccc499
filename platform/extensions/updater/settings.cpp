/*
 * Turns the updater section of the configuration into an UpdaterSettings value. Parsing stops at
 * the first fault and answers its text, so a success holds at least one endpoint, each an https
 * URL with a host, and a key that PublicKey could read.
 */
#include "platform/extensions/updater/settings.h"

#include <glib.h>

#include <memory>

namespace quorla::ext::updater {

bool is_https_url(std::string_view url) {
  // g_uri_parse reads up to a null byte, which a string_view need not have, so the text is copied
  // first.
  std::string text(url);
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
      g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr), &g_uri_unref);
  if (!uri) {
    return false;
  }
  // A URI can parse without a host, as "https:path" does, so the scheme alone is not enough.
  const char* host = g_uri_get_host(uri.get());
  return g_ascii_strcasecmp(g_uri_get_scheme(uri.get()), "https") == 0 && host != nullptr &&
         *host != '\0';
}

std::expected<UpdaterSettings, std::string> UpdaterSettings::from_json(
    const nlohmann::json& value) {
  if (!value.is_object()) {
    return std::unexpected(std::string("The updater settings must be an object"));
  }
  auto endpoints = value.find("endpoints");
  if (endpoints == value.end() || !endpoints->is_array() || endpoints->empty()) {
    return std::unexpected(std::string("The updater settings need a list of endpoints"));
  }
  UpdaterSettings settings;
  for (const auto& endpoint : *endpoints) {
    if (!endpoint.is_string()) {
      return std::unexpected(std::string("An updater endpoint must be a text"));
    }
    if (!is_https_url(endpoint.get<std::string>())) {
      return std::unexpected(std::string(kInsecureEndpointError));
    }
    settings.endpoints.push_back(endpoint.get<std::string>());
  }
  auto pubkey = value.find("pubkey");
  if (pubkey == value.end() || !pubkey->is_string()) {
    return std::unexpected(std::string("The updater settings need a public key"));
  }
  auto key = PublicKey::from_base64_file(pubkey->get<std::string>());
  if (!key) {
    return std::unexpected(key.error());
  }
  settings.pubkey = *key;
  return settings;
}

}  // namespace quorla::ext::updater
