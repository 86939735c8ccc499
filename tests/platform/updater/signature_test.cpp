/*
 * Signs data with key pairs made at test time and feeds the results to the updater's signature,
 * version and settings code. Many cases take one good input and change a single part of it, then
 * compare the error text, which shows which check refused it. The trusted comment that
 * verification returns is the text the release version is read from. In the tables an empty error
 * or version field selects the branch a case takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/extensions/updater/minisign.h"
#include "platform/extensions/updater/settings.h"
#include "platform/extensions/updater/updater.h"
#include "tests/platform/updater/test_signing.h"

namespace quorla::ext::updater {
namespace {

using testing::as_text;
using testing::base64;
using testing::TestKey;
using testing::with_line;

// A view without a copy: the string must outlive the span. A temporary made from a literal lasts
// until the end of the full call expression, which is enough for the calls here.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Signature, VerifiesOnlyTheSignedPackageWithTheConfiguredKey) {
  const TestKey key = TestKey::generate();
  const TestKey other = TestKey::generate();
  auto pubkey = PublicKey::from_base64_file(key.pubkey_setting());
  ASSERT_TRUE(pubkey) << pubkey.error();

  // The literal is split because a hex escape takes every hex digit that follows: written as one,
  // \x7fE would be read as a single, too large character.
  const std::string package =
      "\x7f"
      "ELF the new release";
  const std::string good = key.sign(package);
  std::string tampered = package;
  // Index 5 is the first letter after "\x7fELF ", so flipping its lowest bit turns 't' into 'u'
  // and leaves the length unchanged.
  tampered[5] ^= 0x01;
  // Another key with the same key id: only the signature check can tell.
  TestKey impostor = other;
  impostor.key_id = key.key_id;

  struct Case {
    const char* name;
    std::string data;
    std::string signature;
    std::string error;  // empty: verifies
  };
  const std::string edited_comment = with_line(good, 2, "trusted comment: timestamp:1999999999");
  // A signature line decodes to 74 bytes: 2 for the algorithm, 8 for the key id, 64 for the
  // signature. "ED1234" gives 6 and fails on length, while "Xx" with 72 more bytes has the right
  // length and fails on the algorithm alone. The raw file fails earlier, since the outer base64
  // layer is required.
  const Case cases[] = {
      {"good, pre-hashed", package, good, ""},
      {"good, legacy", package, key.sign(package, "legacy", /*prehashed=*/false), ""},
      {"good, empty package", "", key.sign(""), ""},
      {"tampered package", tampered, good, "The signature does not match the package"},
      {"truncated package", package.substr(0, 4), good, "The signature does not match the package"},
      {"other key", package, other.sign(package), "The signature was made with another key"},
      {"other key, same key id", package, impostor.sign(package),
       "The signature does not match the package"},
      {"edited trusted comment", package, edited_comment,
       "The signature's trusted comment was altered"},
      {"not base64", package, "%%%", "The signature is not valid base64"},
      {"raw signature file instead of base64", package, *decode_base64(good),
       "The signature is not valid base64"},
      {"three lines", package, base64("untrusted comment: a\nRWQ=\ntrusted comment: b\n"),
       "The signature is not a minisign signature"},
      {"short signature line", package, with_line(good, 1, base64("ED1234")),
       "The signature is not a minisign signature"},
      {"unknown algorithm", package, with_line(good, 1, base64("Xx" + std::string(72, 'a'))),
       "The signature uses an unknown algorithm"},
      {"missing trusted comment prefix", package, with_line(good, 2, "comment: x"),
       "The signature is not a minisign signature"},
      {"global signature not base64", package, with_line(good, 3, "!!"),
       "The signature is not a minisign signature"},
  };
  for (const Case& c : cases) {
    auto result = verify_signature(*pubkey, c.signature, bytes_of(c.data));
    if (c.error.empty()) {
      // The streamed error() is evaluated only when the check fails, that is, when there is an
      // error to read.
      EXPECT_TRUE(result) << c.name << ": " << result.error();
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.error) << c.name;
    }
  }
}

TEST(Signature, AnswersTheVerifiedTrustedCommentAndTheVersionItNames) {
  const TestKey key = TestKey::generate();
  auto pubkey = PublicKey::from_base64_file(key.pubkey_setting());
  ASSERT_TRUE(pubkey) << pubkey.error();
  const std::string comment = "timestamp:1765800000\tfile:quorla-desktop\tversion:0.2.0";
  // The answer is the comment's text without the "trusted comment: " prefix that stands before it
  // in the signature file.
  auto trusted = verify_signature(*pubkey, key.sign("data", comment), bytes_of("data"));
  ASSERT_TRUE(trusted) << trusted.error();
  EXPECT_EQ(*trusted, comment);

  struct Case {
    std::string comment;
    std::string version;  // empty: the error below
    std::string error;
  };
  // Words are separated by spaces or tabs and must begin with "version:", so "versions:" and
  // "release-version:" do not count. A leading v is dropped, as v2.0.0 gives 2.0.0. Naming a
  // version twice is refused even when both are equal, and 0.2 fails because it lacks a third
  // number.
  const Case cases[] = {
      {comment, "0.2.0", ""},
      {"version:1.4.0-rc.2", "1.4.0-rc.2", ""},
      {"version:v2.0.0 timestamp:1765800000", "2.0.0", ""},
      {"  version:0.3.1\t", "0.3.1", ""},
      {"timestamp:1765800000\tfile:quorla-desktop", "", "The signature names no release version"},
      {"", "", "The signature names no release version"},
      {"versions:0.2.0 release-version:0.2.0", "", "The signature names no release version"},
      {"version:0.2.0 version:0.2.0", "", "The signature names more than one release version"},
      {"version:", "", "The signature names an invalid release version: "},
      {"version:0.2", "", "The signature names an invalid release version: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    auto version = signed_version(c.comment);
    if (!c.version.empty()) {
      ASSERT_TRUE(version) << version.error();
      EXPECT_EQ(version->to_string(), c.version);
    } else {
      ASSERT_FALSE(version);
      // Compared by prefix, so the error may go on after the fixed text, as the trailing colon of
      // the invalid-version message suggests.
      EXPECT_TRUE(version.error().starts_with(c.error)) << version.error();
    }
  }
}

TEST(Signature, PublicKeyForms) {
  const TestKey key = TestKey::generate();
  const std::string setting = key.pubkey_setting();
  EXPECT_EQ(setting.size(), 152u);  // the configured key's length: 114 bytes in base64
  auto from_file = PublicKey::from_base64_file(setting);
  auto from_line = PublicKey::from_key_line(key.key_line());
  // Both forms must parse before the next lines dereference them; they then have to give the same
  // key and key id.
  ASSERT_TRUE(from_file && from_line);
  EXPECT_EQ(from_file->key, from_line->key);
  EXPECT_EQ(from_file->key_id, from_line->key_id);

  // A key line decodes to 42 bytes (2 + 8 + 32), so the 6 bytes of "Ed1234" are too short. The
  // last entry has a good key line, but its first line does not start with "untrusted comment:".
  const std::string bad[] = {
      "",
      "not base64!",
      base64(key.key_line()),  // the key line without its comment
      base64("untrusted comment: x\n" + base64("Ed1234") + "\n"),  // short key
      base64("comment: x\n" + key.key_line() + "\n"),
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(PublicKey::from_base64_file(text)) << text;
  }
}

TEST(Settings, ReadsTheConfigurationAndRefusesInsecureEndpoints) {
  const TestKey key = TestKey::generate();
  // Nested braces build JSON here: a pair whose first element is a string becomes an object
  // member, and the inner braces around a lone URL become a one-element array.
  auto settings = UpdaterSettings::from_json(
      {{"endpoints", {"https://releases.example/latest.json"}}, {"pubkey", key.pubkey_setting()}});
  ASSERT_TRUE(settings) << settings.error();
  EXPECT_EQ(settings->endpoints, std::vector<std::string>{"https://releases.example/latest.json"});

  struct Case {
    nlohmann::json value;
    std::string error;
  };
  const std::string insecure(kInsecureEndpointError);
  const Case cases[] = {
      {{{"endpoints", {"http://releases.example/latest.json"}}, {"pubkey", key.pubkey_setting()}},
       insecure},
      {{{"endpoints", {"https://a.example/l.json", "ftp://b.example/l.json"}},
        {"pubkey", key.pubkey_setting()}},
       insecure},
      {{{"endpoints", {"releases.example/latest.json"}}, {"pubkey", key.pubkey_setting()}},
       insecure},
      {{{"endpoints", {"https:///latest.json"}}, {"pubkey", key.pubkey_setting()}}, insecure},
      // A switch that would allow insecure endpoints is not honoured.
      {{{"endpoints", {"http://releases.example/latest.json"}},
        {"pubkey", key.pubkey_setting()},
        {"dangerousInsecureTransportProtocol", true}},
       insecure},
      {{{"endpoints", nlohmann::json::array()}, {"pubkey", key.pubkey_setting()}},
       "The updater settings need a list of endpoints"},
      {{{"endpoints", {"https://releases.example/latest.json"}}},
       "The updater settings need a public key"},
      {{{"endpoints", {"https://releases.example/latest.json"}}, {"pubkey", "AAAA"}},
       "The updater public key is not a minisign public key"},
      {nlohmann::json::array(), "The updater settings must be an object"},
  };
  for (const Case& c : cases) {
    auto result = UpdaterSettings::from_json(c.value);
    ASSERT_FALSE(result) << c.value.dump();
    EXPECT_EQ(result.error(), c.error) << c.value.dump();
  }
}

}  // namespace
}  // namespace quorla::ext::updater
