// Self-update: fetch the release manifest, compare its version with the running one, download
// the package for this platform, verify its minisign signature against the configured key,
// and only then replace the executable. Blocking: run it on a worker thread.
#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extensions/updater/https_client.h"
#include "platform/extensions/updater/manifest.h"
#include "platform/extensions/updater/settings.h"
#include "platform/extensions/updater/version.h"

namespace quorla::ext::updater {

// The release version a signature vouches for: the trusted comment, which the signature covers,
// holds one field "version:<version>" among its fields (separated by tabs or blanks), as in
// "timestamp:1765800000\tfile:quorla-desktop\tversion:0.2.0".
std::expected<Version, std::string> signed_version(std::string_view trusted_comment);

struct UpdaterOptions {
  Version current_version;
  std::string platform_key{kLinuxPlatformKey};
  std::filesystem::path executable;      // the file an install replaces
  GTlsDatabase* tls_database = nullptr;  // certificates to trust; null for the system's
  std::size_t max_package_bytes = std::size_t{256} << 20;
  unsigned timeout_seconds = 30;
};

// An offered release: newer than the running version, with a package for this platform.
struct Update {
  Version current_version;
  Manifest manifest;
  PlatformPackage package;
};

// A package whose signature verified; only the updater makes one.
class VerifiedPackage {
 public:
  const Bytes& bytes() const { return bytes_; }

 private:
  friend class Updater;
  explicit VerifiedPackage(Bytes bytes) : bytes_(std::move(bytes)) {}
  Bytes bytes_;
};

class Updater {
 public:
  Updater(UpdaterSettings settings, UpdaterOptions options);

  // The manifest of the first endpoint that answers; an update only when its version is newer.
  std::expected<std::optional<Update>, std::string> check(
      GCancellable* cancellable = nullptr) const;

  // Downloads and verifies the package, and that its signature names the manifest's version and
  // that this version is newer than the running one (the manifest itself is not signed); writes
  // nothing.
  std::expected<VerifiedPackage, std::string> download(const Update& update,
                                                       const BodyProgress& progress = {},
                                                       GCancellable* cancellable = nullptr) const;

  std::expected<void, std::string> install(const VerifiedPackage& package) const;

  const UpdaterOptions& options() const { return options_; }

 private:
  UpdaterSettings settings_;
  UpdaterOptions options_;
  HttpsClient client_;
};

}  // namespace quorla::ext::updater
