/*
 * Decodes minisign public keys and signatures and checks data against them with libsodium. Both
 * come as base64 of a small text file whose key and signature lines are base64 again, hence the
 * two rounds of decoding. Verification goes from the file's form to the key id, the signature over
 * the data and the second signature over the trusted comment. The comment is returned only when
 * all of these hold.
 */
#include "platform/extensions/updater/minisign.h"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace quorla::ext::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// Ends in a space, unlike the prefix above, because what follows it is signed text and must be cut
// exactly.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// The static runs sodium_init once, even with several threads calling. It returns 1 when the
// library was already initialised, so only a negative result is a failure.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Lines of a minisign file; a final newline and CR of CRLF endings are not part of a line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; an empty
  // line in the middle is kept and counts.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  // Four characters carry three bytes, and the extra 3 leave room for an incomplete group. A
  // 56-character key line gets 45 bytes here and is cut to its real 42 below.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first foreign character and still reports
  // success, so the comparison with the end of the text is what rejects trailing characters. No
  // characters are skipped, so a line break inside is an error too.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected(std::string("invalid base64"));
  }
  out.resize(length);
  return out;
}

std::expected<PublicKey, std::string> PublicKey::from_key_line(std::string_view line) {
  auto raw = decode_base64(line);
  // The 42 bytes are a 2-byte algorithm, an 8-byte key id and a 32-byte key. Testing the size
  // first keeps the copies below in range.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) {
    return std::unexpected(std::string("The updater public key is not a minisign public key"));
  }
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

std::expected<PublicKey, std::string> PublicKey::from_base64_file(std::string_view text) {
  auto file = decode_base64(text);
  if (!file) {
    return std::unexpected(std::string("The updater public key is not valid base64"));
  }
  // These views borrow from `file`, which has to live until from_key_line has returned.
  std::vector<std::string_view> lines = lines_of(*file);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix)) {
    return std::unexpected(std::string("The updater public key is not a minisign public key"));
  }
  return from_key_line(lines[1]);
}

std::expected<std::string, std::string> verify_signature(const PublicKey& key,
                                                         std::string_view signature_base64,
                                                         std::span<const std::uint8_t> data) {
  if (!sodium_ready()) {
    return std::unexpected(std::string("The signature library could not be initialised"));
  }
  auto file = decode_base64(signature_base64);
  if (!file) {
    return std::unexpected(std::string("The signature is not valid base64"));
  }
  std::vector<std::string_view> lines = lines_of(*file);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() != 4 || !lines[0].starts_with(kUntrustedPrefix) ||
      !lines[2].starts_with(kTrustedPrefix)) {
    return std::unexpected(std::string("The signature is not a minisign signature"));
  }
  auto signature = decode_base64(lines[1]);
  auto global = decode_base64(lines[3]);
  // 74 is 2 bytes of algorithm, 8 of key id and 64 of Ed25519 signature; the global signature is
  // the bare 64.
  if (!signature || signature->size() != 74 || !global || global->size() != crypto_sign_BYTES) {
    return std::unexpected(std::string("The signature is not a minisign signature"));
  }
  std::string_view algorithm(signature->data(), 2);
  if (algorithm != "Ed" && algorithm != "ED") {
    return std::unexpected(std::string("The signature uses an unknown algorithm"));
  }
  // The id is just a label that allows a clearer error; the proof comes from the signature checks
  // below.
  if (std::memcmp(signature->data() + 2, key.key_id.data(), key.key_id.size()) != 0) {
    return std::unexpected(std::string("The signature was made with another key"));
  }
  const auto* sig = reinterpret_cast<const unsigned char*>(signature->data() + 10);

  int verified = -1;
  // "ED" signs the 64-byte BLAKE2b hash of the data, "Ed" the data itself. The two differ only in
  // case, and mixing them up makes a good signature fail.
  if (algorithm == "ED") {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, data.data(), data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig, hash, sizeof hash, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(sig, data.data(), data.size(), key.key.data());
  }
  if (verified != 0) {
    return std::unexpected(std::string("The signature does not match the package"));
  }

  std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The global signature covers the 64 signature bytes followed by the comment without its prefix.
  // This ties the comment to this one signature, so a comment taken from another file does not
  // verify.
  std::string signed_comment(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  signed_comment.append(trusted);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                  signed_comment.size(), key.key.data()) != 0) {
    return std::unexpected(std::string("The signature's trusted comment was altered"));
  }
  // Returned as a copy, because `trusted` points into the local `file`.
  return std::string(trusted);
}

}  // namespace quorla::ext::updater
