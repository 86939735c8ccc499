/*
 * Performs a blocking GET and returns the whole body or an error text. The request loop tests each
 * address before contacting it, and the first successful answer goes to read_body, which applies
 * the limits while it gathers chunks. GLib errors become text on the way out. A client holds just
 * its TLS database and timeout, and each call builds its own session from them.
 */
#include "platform/extensions/updater/https_client.h"

#include <libsoup/soup.h>

#include <memory>

#include "base/glib.h"
#include "platform/extensions/updater/settings.h"

namespace quorla::ext::updater {
namespace {

// Hops count from 0 to 5, so one call sends at most six requests; a redirect in the sixth answer
// ends in an error.
constexpr int kMaxRedirects = 5;
// Also the upper bound of one reported progress step, 65536 bytes.
constexpr std::size_t kChunkSize = 64 * 1024;

using base::GObjectPtr;

// unique_ptr skips the deleter for null, so a failed parse never reaches g_uri_unref.
struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Takes over `error`: the message is copied before the error is freed, and the caller's own
// pointer is stale afterwards. Null is accepted.
std::string take_message(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

}  // namespace

std::expected<Bytes, std::string> read_body(GInputStream* stream,
                                            std::optional<std::uint64_t> announced,
                                            std::size_t max_bytes, const BodyProgress& progress,
                                            GCancellable* cancellable) {
  // Refuses on the announcement alone, before anything is read. A length equal to the cap passes.
  if (announced && *announced > max_bytes) {
    return std::unexpected(std::string("The download is larger than allowed"));
  }
  Bytes body;
  std::vector<std::uint8_t> buffer(kChunkSize);
  while (true) {
    GError* error = nullptr;
    // May return less than the buffer holds; 0 means the end of the stream and a negative value an
    // error.
    gssize n = g_input_stream_read(stream, buffer.data(), buffer.size(), cancellable, &error);
    if (n < 0) {
      return std::unexpected("The download failed: " + take_message(error));
    }
    if (n == 0) {
      break;
    }
    // Tested before the insert, so `body` never grows past the cap. With a cap of 100000 and 65536
    // bytes held, a chunk of 40000 would make 105536 and is refused.
    if (body.size() + static_cast<std::size_t>(n) > max_bytes) {
      return std::unexpected(std::string("The download is larger than allowed"));
    }
    if (announced && body.size() + static_cast<std::size_t>(n) > *announced) {
      return std::unexpected(std::string("The download is larger than announced"));
    }
    body.insert(body.end(), buffer.begin(), buffer.begin() + n);
    if (progress.chunk) {
      progress.chunk(static_cast<std::size_t>(n));
    }
  }
  // The end of the stream alone does not prove completeness: 900 bytes of an announced 1000 are an
  // error here. With no announced length there is nothing to compare, and the body is taken as it
  // came.
  if (announced && body.size() != *announced) {
    return std::unexpected(std::string("The download ended before its announced length"));
  }
  return body;
}

// Takes its own reference, since the GObjectPtr member drops one on destruction; the caller keeps
// theirs.
HttpsClient::HttpsClient(GTlsDatabase* tls_database, unsigned timeout_seconds)
    : tls_database_(tls_database != nullptr ? G_TLS_DATABASE(g_object_ref(tls_database)) : nullptr),
      timeout_seconds_(timeout_seconds) {}

HttpsClient::~HttpsClient() = default;

std::expected<Bytes, std::string> HttpsClient::get(std::string_view url, std::size_t max_bytes,
                                                   const BodyProgress& progress,
                                                   GCancellable* cancellable) const {
  // A session per request: libsoup ties a session to the thread that uses it.
  GObjectPtr<SoupSession> session(soup_session_new_with_options(
      "timeout", timeout_seconds_, "user-agent", "quorla-desktop", nullptr));
  if (tls_database_) {
    soup_session_set_tls_database(session.get(), tls_database_.get());
  }
  // Bodies are read as sent, so that lengths and caps apply to the bytes on the wire.
  soup_session_remove_feature_by_type(session.get(), SOUP_TYPE_CONTENT_DECODER);

  std::string current(url);
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    // Being at the top of the loop, this one test covers both the caller's address and each
    // redirect target.
    if (!is_https_url(current)) {
      return std::unexpected(hop == 0 ? std::string(kInsecureEndpointError)
                                      : "Refused a redirect to a non-https address: " + current);
    }
    // Null when the address cannot be parsed.
    GObjectPtr<SoupMessage> message(soup_message_new("GET", current.c_str()));
    if (!message) {
      return std::unexpected("Invalid address: " + current);
    }
    // Without this flag libsoup would follow redirects itself and the test above would not see the
    // addresses in between.
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    GError* error = nullptr;
    GObjectPtr<GInputStream> stream(
        soup_session_send(session.get(), message.get(), cancellable, &error));
    if (!stream) {
      return std::unexpected("Could not reach " + current + ": " + take_message(error));
    }
    guint status = soup_message_get_status(message.get());
    SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
    if (SOUP_STATUS_IS_REDIRECTION(status)) {
      const char* location = soup_message_headers_get_one(headers, "Location");
      if (location == nullptr) {
        return std::unexpected("A redirect from " + current + " has no location");
      }
      // Resolved against the address just asked: a location of "/files/b" keeps its scheme and
      // host, while a full address replaces them.
      UriPtr next(g_uri_parse_relative(soup_message_get_uri(message.get()), location,
                                       G_URI_FLAGS_NONE, nullptr));
      if (!next) {
        return std::unexpected("A redirect from " + current + " has an invalid location");
      }
      current = base::GCharPtr(g_uri_to_string(next.get())).get();
      g_input_stream_close(stream.get(), nullptr, nullptr);
      continue;
    }
    if (!SOUP_STATUS_IS_SUCCESSFUL(status)) {
      return std::unexpected(current + " answered with status " + std::to_string(status));
    }
    std::optional<std::uint64_t> announced;
    // A chunked answer, for one, announces no length; `announced` then stays empty and the cap
    // alone limits the body.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
      announced = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
    }
    // Reached only for the final, successful answer, so redirects are not reported. It comes
    // before read_body's size test, so a caller may see a start and then an error.
    if (progress.started) {
      progress.started(announced);
    }
    auto body = read_body(stream.get(), announced, max_bytes, progress, cancellable);
    g_input_stream_close(stream.get(), nullptr, nullptr);
    return body;
  }
  return std::unexpected("Too many redirects from " + std::string(url));
}

}  // namespace quorla::ext::updater
