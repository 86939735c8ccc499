#include "platform/extensions/updater/updater.h"

#include "platform/extensions/updater/install.h"
#include "platform/extensions/updater/minisign.h"
#include "src/log/log.h"

namespace quorla::ext::updater {
namespace {

constexpr std::string_view kTarget = "quorla_desktop_lib::updater";

}  // namespace

Updater::Updater(UpdaterSettings settings, UpdaterOptions options)
    : settings_(std::move(settings)),
      options_(std::move(options)),
      client_(options_.tls_database, options_.timeout_seconds) {}

std::expected<std::optional<Update>, std::string> Updater::check(GCancellable* cancellable) const {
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
  if (auto verified = verify_signature(settings_.pubkey, update.package.signature, *bytes);
      !verified) {
    log::error(kTarget, "update {} refused: {}", update.manifest.version.to_string(),
               verified.error());
    return std::unexpected(verified.error());
  }
  if (!looks_like_executable(*bytes)) {
    return std::unexpected(std::string("The package is not a Linux executable"));
  }
  return VerifiedPackage(std::move(*bytes));
}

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
