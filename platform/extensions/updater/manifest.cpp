/*
 * Turns the manifest's JSON text into a Manifest, or into an error text for the first problem met.
 * The checks run from the size through the JSON form, version, notes and date to the platforms,
 * and a failure at any point returns no partial result.
 */
#include "platform/extensions/updater/manifest.h"

#include <nlohmann/json.hpp>

namespace quorla::ext::updater {
namespace {

// Keeps absence apart from error: a missing key or a JSON null gives an empty optional, a string
// gives its text, and a value of another type, such as 5, fails.
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& object,
                                                                     const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    return std::nullopt;
  }
  if (!it->is_string()) {
    return std::unexpected("The release manifest's \"" + std::string(key) + "\" is not a text");
  }
  return it->get<std::string>();
}

}  // namespace

std::expected<Manifest, std::string> Manifest::parse(std::string_view text) {
  if (text.size() > kMaxManifestBytes) {
    return std::unexpected(std::string("The release manifest is too large"));
  }
  // With exceptions off, broken JSON comes back as a discarded value. Valid JSON such as [] or 3
  // parses but is refused as not being an object.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded() || !json.is_object()) {
    return std::unexpected(std::string("The release manifest is not a JSON object"));
  }

  Manifest manifest;
  // Kept for the extension's answer to the page, which parses it again.
  manifest.raw = std::string(text);
  auto version = json.find("version");
  if (version == json.end() || !version->is_string()) {
    return std::unexpected(std::string("The release manifest has no version"));
  }
  auto parsed = Version::parse(version->get<std::string>());
  if (!parsed) {
    return std::unexpected("The release manifest's version is invalid: " + parsed.error());
  }
  manifest.version = *parsed;

  auto notes = optional_text(json, "notes");
  auto date = optional_text(json, "pub_date");
  if (!notes) {
    return std::unexpected(notes.error());
  }
  if (!date) {
    return std::unexpected(date.error());
  }
  manifest.notes = *notes;
  manifest.pub_date = *date;

  auto platforms = json.find("platforms");
  if (platforms == json.end() || !platforms->is_object()) {
    return std::unexpected(std::string("The release manifest has no platforms"));
  }
  // One malformed entry fails the whole manifest, even for a platform this build does not read. An
  // empty object passes and leaves `platforms` empty.
  for (const auto& [key, entry] : platforms->items()) {
    auto url = entry.is_object() ? entry.find("url") : entry.end();
    auto signature = entry.is_object() ? entry.find("signature") : entry.end();
    // The order matters: each iterator is compared with end() before it is dereferenced. The
    // address's scheme is not looked at here; HttpsClient::get refuses one that is not https.
    if (!entry.is_object() || url == entry.end() || !url->is_string() || signature == entry.end() ||
        !signature->is_string()) {
      return std::unexpected("The release manifest's platform \"" + key +
                             "\" needs a url and a signature");
    }
    manifest.platforms.emplace(
        key, PlatformPackage{url->get<std::string>(), signature->get<std::string>()});
  }
  return manifest;
}

}  // namespace quorla::ext::updater
