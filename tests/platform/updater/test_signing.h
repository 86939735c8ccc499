// Test-only minisign key pairs and signatures, made with libsodium at test time.
#pragma once

#include <sodium.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extensions/updater/minisign.h"

namespace quorla::ext::updater::testing {

inline std::string base64(std::string_view bytes) {
  // The length macro counts the terminating NUL: 42 bytes need 57, of which 56 remain after the
  // resize below.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

inline std::string as_text(std::span<const std::uint8_t> bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The signature file inside the manifest's base64, with one line replaced.
inline std::string with_line(const std::string& signature_base64, std::size_t index,
                             const std::string& line) {
  // The input must be valid base64, as the result is dereferenced unchecked.
  std::string file = *decode_base64(signature_base64);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Takes the lines that end in a newline; text after the last newline would be dropped. A
  // signature file has four, so valid indexes are 0 to 3, and at() throws for others.
  for (std::size_t end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(file.substr(start, end - start));
  }
  lines.at(index) = line;
  std::string out;
  for (const auto& l : lines) {
    out += l + "\n";
  }
  return base64(out);
}

// A key pair with its minisign key id. The id is random and not derived from the key, so a test
// can copy it onto another pair.
struct TestKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pk{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> sk{};

  static TestKey generate() {
    // sodium_init() returns 1 when the library is already initialised, so repeated calls pass and
    // only a negative result is a failure.
    if (sodium_init() < 0) {
      std::abort();
    }
    TestKey key;
    crypto_sign_keypair(key.pk.data(), key.sk.data());
    randombytes_buf(key.key_id.data(), key.key_id.size());
    return key;
  }

  // Algorithm, key id and public key make 2 + 8 + 32 = 42 bytes, or 56 characters of base64.
  std::string key_line() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    raw.append(reinterpret_cast<const char*>(pk.data()), pk.size());
    return base64(raw);
  }

  // The configuration's form: base64 of the whole public-key file.
  std::string pubkey_setting() const {
    // Sixteen hex digits and a NUL.
    char id[17];
    for (int i = 0; i < 8; ++i) {
      // Prints the id's bytes last to first, as minisign shows it: 01 02 ... 08 becomes
      // "0807060504030201". Each call also writes a NUL, which the next one overwrites.
      snprintf(id + 2 * i, 3, "%02X", key_id[7 - i]);
    }
    return base64("untrusted comment: minisign public key: " + std::string(id) + "\n" + key_line() +
                  "\n");
  }

  // The manifest's form: base64 of the whole signature file.
  std::string sign(std::string_view data, std::string_view trusted_comment = "timestamp:1765800000",
                   bool prehashed = true) const {
    unsigned char sig[crypto_sign_BYTES];
    // Pre-hashed signatures cover the 64-byte BLAKE2b hash of the data, legacy ones the data
    // itself. The "ED" or "Ed" put into the line below tells the verifier which of the two to
    // check.
    if (prehashed) {
      unsigned char hash[crypto_generichash_BYTES_MAX];
      crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), nullptr, 0);
      crypto_sign_detached(sig, nullptr, hash, sizeof hash, sk.data());
    } else {
      crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                           data.size(), sk.data());
    }
    std::string line = prehashed ? "ED" : "Ed";
    line.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    line.append(reinterpret_cast<const char*>(sig), sizeof sig);

    // The global signature covers the 64 raw signature bytes followed by the comment's text
    // without its "trusted comment: " prefix. This ties the comment to the package signature, so
    // neither can be swapped alone.
    std::string global_input(reinterpret_cast<const char*>(sig), sizeof sig);
    global_input.append(trusted_comment);
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk.data());
    // Four lines in fixed order: untrusted comment, signature line, trusted comment, global
    // signature. with_line() relies on this order for its indexes.
    return base64("untrusted comment: signature from a test key\n" + base64(line) +
                  "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
                  base64(std::string_view(reinterpret_cast<const char*>(global), sizeof global)) +
                  "\n");
  }
};

}  // namespace quorla::ext::updater::testing
