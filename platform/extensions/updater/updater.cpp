/*
 * Drives a self-update in three separate steps that the caller runs in order. check() turns the
 * endpoints into an offered Update, download() fetches that package and turns it into a
 * VerifiedPackage, and install() writes those bytes over the executable. The manifest is unsigned,
 * so download() takes its word for nothing that the signature can settle: the version signed into
 * the trusted comment must agree with it. Failures travel back as texts in std::expected.
 */
#include "platform/extensions/updater/updater.h"

#include "base/log.h"
#include "platform/extensions/updater/install.h"
#include "platform/extensions/updater/minisign.h"

#include <fmt/format.h>

namespace quorla::ext::updater {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::updater";
constexpr std::string_view kVersionField = "version:";

}  // namespace

std::expected<Version, std::string> signed_version(std::string_view trusted_comment) {
  // Stays empty until a version field is seen, which tells a missing field from a repeated one.
  std::optional<std::string_view> found;
  while (!trusted_comment.empty()) {
    std::size_t start = trusted_comment.find_first_not_of(" \t");
    if (start == std::string_view::npos)
      break;
    trusted_comment.remove_prefix(start);
    // With no blank left, find_first_of gives npos and substr takes the whole rest, so the last
    // field needs no separator after it.
    std::string_view field = trusted_comment.substr(0, trusted_comment.find_first_of(" \t"));
    trusted_comment.remove_prefix(field.size());
    if (!field.starts_with(kVersionField))
      continue;
    // A second version field is refused even if it repeats the same value, so the answer never
    // depends on field order.
    if (found)
      return std::unexpected(std::string("The signature names more than one release version"));
    found = field.substr(kVersionField.size());
  }
  if (!found)
    return std::unexpected(std::string("The signature names no release version"));
  // A bare "version:" leaves an empty text here, which Version::parse refuses.
  auto version = Version::parse(*found);
  if (!version)
    return std::unexpected("The signature names an invalid release version: " + version.error());
  return *version;
}

// The client is built from options_, not from the moved-from parameter, which relies on options_
// being declared before client_ in the class.
Updater::Updater(UpdaterSettings settings, UpdaterOptions options)
    : settings_(std::move(settings)),
      options_(std::move(options)),
      client_(options_.tls_database, options_.timeout_seconds) {}

std::expected<std::optional<Update>, std::string> Updater::check(GCancellable* cancellable) const {
  // Answered as it stands when the list is empty; otherwise each failing endpoint overwrites it
  // and the caller gets the last failure.
  std::string last_error = "No updater endpoint is configured";
  for (const std::string& endpoint : settings_.endpoints) {
    auto body = client_.get(endpoint, kMaxManifestBytes, {}, cancellable);
    if (!body) {
      last_error = body.error();
      log::warn(kTarget, "update check at {} failed: {}", endpoint, last_error);
      continue;
    }
    auto manifest = Manifest::parse(
        std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
    if (!manifest) {
      last_error = manifest.error();
      log::warn(kTarget, "update check at {} failed: {}", endpoint, last_error);
      continue;
    }
    // The first endpoint with a readable manifest decides. With 0.2.0 running, a manifest for
    // 0.2.0 or 0.1.9 ends the check with "no update", and later endpoints are not asked.
    if (!(manifest->version > options_.current_version)) {
      return std::nullopt;
    }
    auto package = manifest->platforms.find(options_.platform_key);
    if (package == manifest->platforms.end()) {
      return std::unexpected("The release manifest has no package for " + options_.platform_key);
    }
    return Update{options_.current_version, *manifest, package->second};
  }
  return std::unexpected(last_error);
}

std::expected<VerifiedPackage, std::string> Updater::download(const Update& update,
                                                              const BodyProgress& progress,
                                                              GCancellable* cancellable) const {
  auto bytes = client_.get(update.package.url, options_.max_package_bytes, progress, cancellable);
  if (!bytes) {
    return std::unexpected(bytes.error());
  }
  auto refuse = [&](std::string why) {
    log::error(kTarget, "update {} refused: {}", update.manifest.version.to_string(), why);
    return std::unexpected(std::move(why));
  };
  auto trusted = verify_signature(settings_.pubkey, update.package.signature, *bytes);
  if (!trusted) {
    return refuse(trusted.error());
  }
  // An older release, validly signed, must not pass for a newer one under a manifest that
  // claims a higher version.
  auto version = signed_version(*trusted);
  if (!version) {
    return refuse(version.error());
  }
  // Equality follows precedence, so build parts do not count: a package signed as 0.2.0+a matches
  // a manifest for 0.2.0.
  if (!(*version == update.manifest.version)) {
    return refuse(
        fmt::format("The package is signed as version {}, not as the release "
                    "manifest's version {}",
                    version->to_string(), update.manifest.version.to_string()));
  }
  // Compared with the running version in options_, not with the copy carried in the Update, which
  // the caller hands in.
  if (!(*version > options_.current_version)) {
    return refuse(
        fmt::format("The package is signed as version {}, which is not newer than "
                    "the running version {}",
                    version->to_string(), options_.current_version.to_string()));
  }
  if (!looks_like_executable(*bytes)) {
    return std::unexpected(std::string("The package is not a Linux executable"));
  }
  return VerifiedPackage(std::move(*bytes));
}

// Takes a VerifiedPackage, which only Updater can construct from bytes, so a plain download cannot
// be passed in by mistake.
std::expected<void, std::string> Updater::install(const VerifiedPackage& package) const {
  if (options_.executable.empty()) {
    return std::unexpected(std::string("The running executable is unknown"));
  }
  auto installed = replace_executable(options_.executable, package.bytes());
  if (installed) {
    log::info(kTarget, "update installed to {}", options_.executable.string());
  }
  return installed;
}

}  // namespace quorla::ext::updater
