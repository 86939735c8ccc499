/*
 * Checks the two parsers the updater relies on, without network or files. Version::parse must
 * accept strict semantic versions with an optional leading v, and the comparison must follow their
 * precedence, since that decides what counts as an update. Manifest::parse uses the version parser
 * for its version field and must either give all fields or one exact error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/extensions/updater/manifest.h"
#include "platform/extensions/updater/version.h"

namespace quorla::ext::updater {
namespace {

TEST(Version, ParsesAndRejects) {
  struct Case {
    const char* text;
    bool ok;
  };
  // Rejected texts each break one rule: exactly three numbers, no leading zeros in them or in a
  // numeric pre-release part, no empty parts, and no surrounding spaces. The last has twenty
  // digits, above the 64-bit maximum of about 1.8e19, and must be refused instead of wrapping
  // round.
  const Case cases[] = {
      {"0.1.2", true},
      {"v0.1.2", true},
      {"1.0.0-alpha.1", true},
      {"1.0.0+build.5", true},
      {"1.0.0-rc.1+sha.abc", true},
      {"", false},
      {"1.2", false},
      {"1.2.3.4", false},
      {"01.2.3", false},
      {"1.2.x", false},
      {"1.2.3-", false},
      {"1.2.3-01", false},
      {"1.2.3-a..b", false},
      {"1.2.3+", false},
      {" 1.2.3", false},
      {"1.2.3 ", false},
      {"-1.2.3", false},
      {"99999999999999999999.0.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Version::parse(c.text).has_value(), c.ok) << c.text;
  }
  // The leading v is accepted but not kept, while the pre-release and build parts come back in
  // to_string().
  auto v = Version::parse("v1.20.3-rc.1+b7");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1u);
  EXPECT_EQ(v->minor, 20u);
  EXPECT_EQ(v->patch, 3u);
  EXPECT_EQ(v->to_string(), "1.20.3-rc.1+b7");
}

TEST(Version, Precedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of a <=> b
  };
  // The pre-release rows follow the semantic versioning order. Parts are compared one by one,
  // numbers by value, so beta.2 is below beta.11. A number ranks below a word, and when all shared
  // parts are equal the longer list wins, so alpha is below alpha.1.
  const Case cases[] = {
      {"0.1.2", "0.1.2", 0},
      {"0.1.2", "v0.1.2", 0},
      {"0.1.3", "0.1.2", 1},
      {"0.2.0", "0.1.9", 1},
      {"1.0.0", "0.99.99", 1},
      {"0.1.10", "0.1.9", 1},  // numbers, not texts
      {"0.1.2-rc.1", "0.1.2", -1},
      {"0.1.2+build.9", "0.1.2", 0},  // build metadata has no precedence
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
  };
  for (const Case& c : cases) {
    auto a = Version::parse(c.a);
    auto b = Version::parse(c.b);
    ASSERT_TRUE(a && b) << c.a << " " << c.b;
    auto order = *a <=> *b;
    int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.expected) << c.a << " vs " << c.b;
    // Swapping the operands must flip the sign, and equal versions must stay equal both ways. This
    // catches a comparison that handles a missing pre-release on one side only.
    auto reverse = *b <=> *a;
    EXPECT_EQ(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -c.expected) << c.b << " vs " << c.a;
  }
}

// Signatures stay the base64 text of the manifest; decoding is left to the package check. Entries
// for other platforms are parsed along with the Linux one.
TEST(Manifest, ParsesTheReleaseManifest) {
  auto manifest = Manifest::parse(R"({
    "version": "v0.2.0",
    "notes": "Faster boards",
    "pub_date": "2026-12-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://releases.example/quorla-desktop", "signature": "c2ln"},
      "darwin-aarch64": {"url": "https://releases.example/app.tar.gz", "signature": "b3RoZXI="}
    }
  })");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version.to_string(), "0.2.0");
  EXPECT_EQ(manifest->notes, "Faster boards");
  EXPECT_EQ(manifest->pub_date, "2026-12-01T10:00:00Z");
  // Must stop the test on failure, because at() throws for a key that is not there.
  ASSERT_EQ(manifest->platforms.count(std::string(kLinuxPlatformKey)), 1u);
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").url, "https://releases.example/quorla-desktop");
  EXPECT_EQ(manifest->platforms.at("linux-x86_64").signature, "c2ln");

  // Notes and date may be absent, and an empty platforms object still parses. That no package
  // suits this machine is for the updater's check to report.
  auto bare = Manifest::parse(R"({"version": "1.0.0", "platforms": {}})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->notes);
  EXPECT_FALSE(bare->pub_date);
}

TEST(Manifest, RefusesBadManifests) {
  struct Case {
    std::string text;
    const char* error;
  };
  // A version of the wrong type is treated like a missing one, while a malformed one carries the
  // version parser's message behind the manifest's prefix. Text after a complete object is refused
  // too. The oversized text is only spaces and so not JSON either; its error shows that the size
  // is tested before parsing.
  const Case cases[] = {
      {"", "The release manifest is not a JSON object"},
      {"<html>503</html>", "The release manifest is not a JSON object"},
      {"[1, 2]", "The release manifest is not a JSON object"},
      {R"({"version": "1.0.0", "platforms": {}} trailing)",
       "The release manifest is not a JSON object"},
      {R"({"platforms": {}})", "The release manifest has no version"},
      {R"({"version": 2, "platforms": {}})", "The release manifest has no version"},
      {R"({"version": "2.0", "platforms": {}})",
       "The release manifest's version is invalid: Invalid version \"2.0\""},
      {R"({"version": "2.0.0"})", "The release manifest has no platforms"},
      {R"({"version": "2.0.0", "notes": 5, "platforms": {}})",
       "The release manifest's \"notes\" is not a text"},
      {R"({"version": "2.0.0", "platforms": {"linux-x86_64": {"url": "https://x"}}})",
       "The release manifest's platform \"linux-x86_64\" needs a url and a signature"},
      {R"({"version": "2.0.0", "platforms": {"linux-x86_64": "https://x"}})",
       "The release manifest's platform \"linux-x86_64\" needs a url and a signature"},
      {std::string(kMaxManifestBytes + 1, ' '), "The release manifest is too large"},
  };
  for (const Case& c : cases) {
    auto manifest = Manifest::parse(c.text);
    // Cuts the printed text to 80 characters, so that a failure of the oversized case does not
    // flood the log.
    ASSERT_FALSE(manifest) << c.text.substr(0, 80);
    EXPECT_EQ(manifest.error(), c.error) << c.text.substr(0, 80);
  }
}

}  // namespace
}  // namespace quorla::ext::updater
