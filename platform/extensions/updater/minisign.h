// Minisign signatures (Ed25519 through libsodium): the public key as the configuration holds it
// and the verification of a signature file over a package's bytes. Both the legacy form ("Ed",
// signature over the bytes) and the pre-hashed form ("ED", over their BLAKE2b-512 hash) are
// accepted; the global signature over the trusted comment is always checked.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quorla::ext::updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // `text` is the standard base64 encoding of a minisign public-key file (an untrusted-comment
  // line and the key line).
  static std::expected<PublicKey, std::string> from_base64_file(std::string_view text);
  // The key line alone ("RW..."), the base64 of algorithm, key id and key.
  static std::expected<PublicKey, std::string> from_key_line(std::string_view line);
};

// Verifies `signature_base64` (the standard base64 encoding of a minisign signature file)
// over `data`. Succeeds only when the key ids match, the signature verifies and the trusted
// comment is the one that was signed, and answers that comment (after "trusted comment: ").
std::expected<std::string, std::string> verify_signature(const PublicKey& key,
                                                         std::string_view signature_base64,
                                                         std::span<const std::uint8_t> data);

// Standard base64 without line breaks or padding slack: anything else is an error.
std::expected<std::string, std::string> decode_base64(std::string_view text);

}  // namespace quorla::ext::updater
