// Fetching over HTTPS only (libsoup 3, blocking; call it from a worker thread). Redirects are
// followed by hand so that one to a non-https address is refused; bodies are capped and may not
// exceed the length the server announced.
#pragma once

#include <gio/gio.h>

#include "base/glib.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::ext::updater {

using Bytes = std::vector<std::uint8_t>;

struct BodyProgress {
  // Once, when the response headers are in: the announced length, if any.
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  // After each chunk read.
  std::function<void(std::size_t chunk_length)> chunk;
};

// Reads a whole body from `stream`. Refuses more than `announced` bytes, fewer than announced,
// and more than `max_bytes`.
std::expected<Bytes, std::string> read_body(GInputStream* stream,
                                            std::optional<std::uint64_t> announced,
                                            std::size_t max_bytes, const BodyProgress& progress,
                                            GCancellable* cancellable);

class HttpsClient {
 public:
  // `tls_database`: the certificates to trust; null for the system's. Kept referenced.
  explicit HttpsClient(GTlsDatabase* tls_database = nullptr, unsigned timeout_seconds = 30);
  ~HttpsClient();
  HttpsClient(const HttpsClient&) = delete;
  HttpsClient& operator=(const HttpsClient&) = delete;

  std::expected<Bytes, std::string> get(std::string_view url, std::size_t max_bytes,
                                        const BodyProgress& progress = {},
                                        GCancellable* cancellable = nullptr) const;

 private:
  base::GObjectPtr<GTlsDatabase> tls_database_;
  unsigned timeout_seconds_;
};

}  // namespace quorla::ext::updater
