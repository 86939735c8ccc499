/*
 * These tests follow web assets from a folder on disk to the response a page request receives. The
 * packed fixture table is compared with the files it should hold, then queried through
 * serve_asset, which adds fallbacks, content types and a content security policy to the table's
 * exact lookup. The policy hashes are recomputed independently with GLib from the fixture scripts.
 * The last tests run the packing program itself in a shell and judge its exit code and error
 * output.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/app/context.h"
#include "platform/shell/assets.h"

namespace quorla::test {
// The tests expect this table to hold exactly the files below asset-fixture, so the folder and the
// table have to change together.
const shell::AssetTable& fixture_assets();
}

namespace {

namespace fs = std::filesystem;
using quorla::shell::serve_asset;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const fs::path kFixture = fs::path(QUORLA_TEST_DIR) / "asset-fixture";

// Checks both directions: each file is found with its bytes, and the equal counts at the end rule
// out extra entries.
TEST(AssetTable, EveryFileOfTheFolderDecompressesToItsOriginalBytes) {
  const auto& table = quorla::test::fixture_assets();
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kFixture)) {
    if (!entry.is_regular_file())
      continue;
    ++files;
    // Table keys start with a slash and use forward slashes, so a file assets/x.js is looked up as
    // "/assets/x.js".
    auto path = "/" + fs::relative(entry.path(), kFixture).generic_string();
    auto bytes = table.get(path);
    ASSERT_TRUE(bytes) << path;
    EXPECT_EQ(*bytes, read(entry.path())) << path;
    // The successful lookup above is what makes it reasonable to use the iterator without
    // comparing it with the end. The stored size is the length after decompression.
    auto found = std::ranges::find(table.entries(), path, &quorla::shell::AssetEntry::path);
    EXPECT_EQ(found->size, bytes->size()) << path;
  }
  EXPECT_EQ(table.entries().size(), files);
}

// The table itself ignores neither case nor a missing slash and knows no index pages; the
// fallbacks belong to serve_asset.
TEST(AssetTable, LooksUpByExactPathOnly) {
  const auto& table = quorla::test::fixture_assets();
  EXPECT_FALSE(table.get("index.html"));
  EXPECT_FALSE(table.get("/INDEX.html"));
  EXPECT_FALSE(table.get("/assets/"));
  EXPECT_TRUE(table.get("/index.html"));
}

TEST(AssetTable, ServesRequestsByTheLookupRules) {
  struct Case {
    const char* request;
    const char* served;
    const char* type;
    bool policy;
  };
  // The rows cover the exact path, then the path with ".html" added, then its index.html, and
  // finally the main page. A trailing slash makes no difference. Even a missing script is answered
  // with /index.html as text/html, and the policy is tied to the type served, not to the name
  // requested.
  const Case cases[] = {
      {"/", "/index.html", "text/html", true},
      {"", "/index.html", "text/html", true},
      {"/index.html", "/index.html", "text/html", true},
      {"/quick-pane.html", "/quick-pane.html", "text/html", true},
      {"/quick-pane", "/quick-pane.html", "text/html", true},
      {"/quick-pane/", "/quick-pane.html", "text/html", true},
      {"/nested", "/nested/index.html", "text/html", true},
      {"/nested/", "/nested/index.html", "text/html", true},
      {"/assets/app-Ab12Cd34.js", "/assets/app-Ab12Cd34.js", "text/javascript", false},
      {"/assets/app-Ef56Gh78.css", "/assets/app-Ef56Gh78.css", "text/css", false},
      {"/icon.svg", "/icon.svg", "image/svg+xml", false},
      {"/Icon.png", "/Icon.png", "image/png", false},
      {"/favicon.svg", "/index.html", "text/html", true},
      {"/assets/missing-00000000.js", "/index.html", "text/html", true},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(quorla::test::fixture_assets(), "default-src 'self'", c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->path, c.served) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
    EXPECT_EQ(served->csp.has_value(), c.policy) << c.request;
  }
}

// With no entries there is no /index.html to fall back to, so this is the way to reach the error;
// it quotes the path as requested.
TEST(AssetTable, WithoutAMainPageAMissingPathFailsWithItsName) {
  quorla::shell::AssetTable empty(nullptr, {}, {}, {});
  auto served = serve_asset(empty, "default-src 'self'", "/nowhere.js");
  ASSERT_FALSE(served);
  EXPECT_EQ(served.error(), "asset not found: /nowhere.js");
}

// Builds a hash source without the surrounding quotes, using GLib instead of the code under test
// so that a shared mistake cannot hide.
std::string sha256_source(const std::string& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // The length goes in as the buffer size and comes back as the number of bytes written, 32 for
  // SHA-256.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* encoded = g_base64_encode(digest, length);
  std::string out = std::string("sha256-") + encoded;
  g_free(encoded);
  return out;
}

TEST(AssetTable, PagesCarryThePolicyWithTheHashOfEveryScript) {
  const auto& table = quorla::test::fixture_assets();
  const std::string app = sha256_source(read(kFixture / "assets/app-Ab12Cd34.js"));
  const std::string pane = sha256_source(read(kFixture / "assets/pane-Zz99Yy88.js"));
  // 32 bytes become 44 base64 characters, and the prefix "sha256-" adds 7, which makes 51.
  EXPECT_EQ(app.size(), 51u);
  auto index = serve_asset(table, quorla::config::kContentSecurityPolicy, "/");
  auto quick = serve_asset(table, quorla::config::kContentSecurityPolicy, "/quick-pane.html");
  ASSERT_TRUE(index && quick);
  // Both pages receive the same policy, with the hashes of both scripts, whichever of them a page
  // loads.
  EXPECT_EQ(*index->csp, *quick->csp);
  EXPECT_EQ(*index->csp,
            "default-src 'self'; script-src 'self' 'unsafe-inline' '" + app + "' '" + pane +
                "'; style-src 'self' 'unsafe-inline'; img-src 'self' data: https:; font-src "
                "'self' data:; connect-src 'self' quorla-app: ipc:");
}

TEST(ContentSecurityPolicy, HashesJoinTheirDirectivesOrCreateThem) {
  using quorla::shell::csp_with_hashes;
  const std::vector<std::string> scripts{"sha256-a", "sha256-b"};
  const std::vector<std::string> styles{"sha256-c"};
  // Extra spaces and the empty part after the last semicolon disappear. Script hashes join the
  // existing directive, while style-src is missing and is therefore appended at the end.
  EXPECT_EQ(csp_with_hashes("default-src 'self';  script-src 'self' ;", scripts, styles),
            "default-src 'self'; script-src 'self' 'sha256-a' 'sha256-b'; style-src 'sha256-c'");
  // Directive names are compared whole: script-src-elem does not count as script-src, so a new
  // directive is created.
  EXPECT_EQ(csp_with_hashes("script-src-elem 'self'", scripts, {}),
            "script-src-elem 'self'; script-src 'sha256-a' 'sha256-b'");
  EXPECT_EQ(csp_with_hashes("default-src 'self'", {}, {}), "default-src 'self'");
}

// Runs the packing program on a folder and returns its exit code, or -1 if it did not exit
// normally. Each name gets its own output folder, which keeps the runs apart, and the error stream
// goes to a log file that is copied into output.
int run_pack(const fs::path& dist, const std::string& name, std::string* output) {
  const fs::path out = fs::path(QUORLA_TEST_BINARY_DIR) / ("pack-" + name);
  fs::create_directories(out);
  const fs::path log = out / "log.txt";
  // The paths are put in single quotes so that spaces in a build directory do not split them; a
  // path containing a single quote would break the command.
  std::string command = std::string("'") + QUORLA_ASSET_PACK + "' '" + dist.string() + "' '" +
                        (out / "t.cpp").string() + "' '" + (out / "t.bin").string() +
                        "' quorla::test t 2>'" + log.string() + "'";
  int status = std::system(command.c_str());
  *output = read(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The message has to name both the page and the missing target, so that a broken build can be
// traced to its reference.
TEST(AssetPack, FailsWhenAPageRefersToAFileThatIsNotPacked) {
  std::string output;
  EXPECT_EQ(run_pack(fs::path(QUORLA_TEST_DIR) / "broken-dist", "broken", &output), 1);
  EXPECT_NE(output.find("/index.html refers to /assets/gone-12345678.js"), std::string::npos)
      << output;
}

// This is the counterpart to the broken folder: it shows that the reference check does not reject
// a complete one. The log is printed if it does.
TEST(AssetPack, AcceptsAFolderWhoseReferencesAreAllPresent) {
  std::string output;
  EXPECT_EQ(run_pack(kFixture, "fixture", &output), 0) << output;
}

}  // namespace
