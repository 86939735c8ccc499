/*
 * Runs the updater against a local HTTPS server: a routed manifest goes through check(),
 * download() fetches and verifies the package it names, and install() puts the bytes over a
 * program in a temporary directory. The fixture holds the server, certificates, signing key and
 * that directory; its helpers build a matching manifest and signature, which the refusal tests
 * then spoil in one respect. Tests that must not install finish by comparing the program and its
 * directory with their starting state. The last two tests do without the fixture and call
 * read_body and replace_executable directly.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/extensions/updater/https_client.h"
#include "platform/extensions/updater/install.h"
#include "platform/extensions/updater/updater.h"
#include "tests/platform/updater/test_server.h"
#include "tests/platform/updater/test_signing.h"

namespace quorla::ext::updater {
namespace {

namespace fs = std::filesystem;
using testing::as_text;
using testing::Route;
using testing::TempDir;
using testing::TestHttpsServer;
using testing::TestKey;

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, which then fails the comparison with the expected content.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sorted because directory_iterator promises no order. Hidden files are listed too, so a leftover
// temporary file shows up whatever it is called.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A port on 127.0.0.1 on which nothing listens.
int closed_port() {
  // Binding with sin_port left at zero makes the kernel pick a free port, and getsockname reads
  // back which one. listen() is never called and the socket is closed before the number is
  // returned.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

// Certificates are made once for the suite, while the server, install directory and key are new
// for each test, since gtest builds a fresh fixture object every time. Routes and installed files
// therefore cannot leak from one test into the next.
class UpdaterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    certs_ = new TempDir();
    testing::make_test_certificates(certs_->path());
  }
  static void TearDownTestSuite() {
    delete certs_;
    certs_ = nullptr;
  }

  void SetUp() override {
    server_ = std::make_unique<TestHttpsServer>(certs_->path());
    GError* error = nullptr;
    database_ = g_tls_file_database_new((certs_->path() / "ca.pem").c_str(), &error);
    // The streamed message is evaluated only when the assertion fails, so error is not
    // dereferenced on success, when it is still null.
    ASSERT_NE(database_, nullptr) << error->message;
    executable_ = install_dir_.path() / "quorla-desktop";
    // The unnamed stream is closed at the end of this statement, so the old program is on disk
    // before its mode is changed and before an updater looks at it.
    std::ofstream(executable_) << kOldProgram;
    fs::permissions(executable_, fs::perms(0755));
    // Default package for the tests. Those that need other bytes route the same path again before
    // they call download().
    server_->route("/pkg/quorla-desktop", {200, kNewProgram, ""});
  }
  void TearDown() override {
    server_.reset();
    g_object_unref(database_);
  }

  // Needs server_ to exist already, because the package address contains the server's port. The
  // signature is inserted as given, so callers can pass one that is malformed or belongs to other
  // bytes.
  std::string manifest(const std::string& version, const std::string& signature,
                       const std::string& platform = "linux-x86_64",
                       const std::string& package_path = "/pkg/quorla-desktop") const {
    // The doubled braces around the platform entry matter: nlohmann::json turns a list of pairs
    // that start with a string into an object, whereas a single pair of braces would give a
    // two-element array.
    nlohmann::json m = {
        {"version", version},
        {"notes", "notes"},
        {"pub_date", "2026-12-01T10:00:00Z"},
        {"platforms",
         {{platform, {{"url", server_->url(package_path)}, {"signature", signature}}}}}};
    return m.dump();
  }

  // A release signature as the release process makes it: its trusted comment names the version.
  std::string release_signature(const std::string& version,
                                const std::string& package = kNewProgram) const {
    // Signs the given bytes and puts the version last in the tab-separated trusted comment. The
    // version is not checked against the package, which lets tests sign any bytes as any release.
    return key_.sign(package, "timestamp:1765800000\tfile:quorla-desktop\tversion:" + version);
  }

  // The running version is fixed at 0.1.2, so a test release has to be above that to count as an
  // update. The public key comes from key_, which makes signatures from release_signature()
  // verify. The default limit of 1 << 20 = 1048576 bytes leaves room for kNewProgram.
  Updater updater(std::vector<std::string> endpoints, GTlsDatabase* database,
                  std::size_t max_package = std::size_t{1} << 20) const {
    UpdaterSettings settings{std::move(endpoints),
                             *PublicKey::from_base64_file(key_.pubkey_setting())};
    UpdaterOptions options;
    options.current_version = *Version::parse("0.1.2");
    options.executable = executable_;
    options.tls_database = database;
    options.max_package_bytes = max_package;
    options.timeout_seconds = 10;
    return Updater(std::move(settings), std::move(options));
  }
  Updater updater() const { return updater({server_->url("/latest.json")}, database_); }

  // Checks the directory listing as well as the content, because a partly written file beside an
  // intact program would otherwise go unnoticed.
  void expect_untouched() const {
    EXPECT_EQ(read_file(executable_), kOldProgram);
    EXPECT_EQ(entries(install_dir_.path()), std::vector<std::string>{"quorla-desktop"});
  }

  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one.
  static constexpr const char* kOldProgram =
      "\x7f"
      "ELF old release 0.1.2";
  // 1 + 22 + 200000 = 200023 bytes, starting with the ELF magic so that it passes the executable
  // check. It is static, which is what allows its use as a default argument of
  // release_signature().
  static inline const std::string kNewProgram = std::string(
                                                    "\x7f"
                                                    "ELF new release 0.2.0 ") +
                                                std::string(200000, 'x');

  static inline TempDir* certs_ = nullptr;
  std::unique_ptr<TestHttpsServer> server_;
  GTlsDatabase* database_ = nullptr;
  TempDir install_dir_;
  fs::path executable_;
  TestKey key_ = TestKey::generate();
};

// The outer result says whether the check worked and the inner optional whether there is an
// update, so these versions must give a success holding nothing. A leading v and build metadata
// leave 0.1.2 equal to itself, and 0.1.2-rc.1 ranks below it.
TEST_F(UpdaterTest, EqualOrOlderVersionIsNoUpdate) {
  for (const char* version : {"0.1.2", "v0.1.2", "0.1.1", "0.1.2-rc.1", "0.1.2+build.7"}) {
    server_->route("/latest.json", {200, manifest(version, release_signature(version)), ""});
    auto result = updater().check();
    ASSERT_TRUE(result) << version << ": " << result.error();
    EXPECT_FALSE(result->has_value()) << version;
  }
  expect_untouched();
}

// Walks the whole path in order, checking after download() that the disk is unchanged and after
// install() that the program is replaced.
TEST_F(UpdaterTest, NewerReleaseIsDownloadedVerifiedAndInstalled) {
  server_->route("/latest.json", {200, manifest("0.2.0", release_signature("0.2.0")), ""});
  Updater u = updater();
  auto update = u.check();
  ASSERT_TRUE(update) << update.error();
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->manifest.version.to_string(), "0.2.0");
  EXPECT_EQ((*update)->package.url, server_->url("/pkg/quorla-desktop"));

  // The first callback must run exactly once with the announced length, and the chunk sizes must
  // add up to the same 200023 bytes. Starting from an empty optional and zeros shows that the
  // callbacks really ran.
  std::optional<std::uint64_t> announced;
  int started = 0;
  std::size_t received = 0;
  BodyProgress progress{[&](std::optional<std::uint64_t> length) {
                          ++started;
                          announced = length;
                        },
                        [&](std::size_t chunk) { received += chunk; }};
  auto package = u.download(**update, progress);
  ASSERT_TRUE(package) << package.error();
  EXPECT_EQ(started, 1);
  EXPECT_EQ(announced, kNewProgram.size());
  EXPECT_EQ(received, kNewProgram.size());
  expect_untouched();  // downloading writes nothing

  ASSERT_TRUE(u.install(*package));
  EXPECT_EQ(read_file(executable_), kNewProgram);
  // The new file must end up with the old mode of 0755, or the program could no longer be started.
  EXPECT_EQ(fs::status(executable_).permissions(), fs::perms(0755));
  EXPECT_EQ(entries(install_dir_.path()), std::vector<std::string>{"quorla-desktop"});
}

TEST_F(UpdaterTest, RefusedPackagesWriteNothing) {
  const TestKey other = TestKey::generate();
  std::string tampered = kNewProgram;
  // Index 10 is the e of "release", which becomes E. The ELF magic in the first four bytes stays
  // intact, so the refusal has to come from the signature and not from the executable check.
  tampered[10] ^= 0x20;
  struct Case {
    const char* name;
    std::string served;
    std::string signature;
    std::string error;
  };
  // Each case passes the checks that come before the one it targets. The script, for instance, is
  // signed correctly with the right key and version, so only its missing ELF magic can stop it.
  const Case cases[] = {
      {"tampered package", tampered, release_signature("0.2.0"),
       "The signature does not match the package"},
      {"signed with another key", kNewProgram,
       other.sign(kNewProgram, "timestamp:1765800000\tversion:0.2.0"),
       "The signature was made with another key"},
      {"not base64", kNewProgram, "not a signature", "The signature is not valid base64"},
      {"signed, but not an executable", "#!/bin/sh\nrm -rf ~\n",
       release_signature("0.2.0", "#!/bin/sh\nrm -rf ~\n"),
       "The package is not a Linux executable"},
  };
  for (const Case& c : cases) {
    server_->route("/pkg/quorla-desktop", {200, c.served, ""});
    server_->route("/latest.json", {200, manifest("0.2.0", c.signature), ""});
    Updater u = updater();
    auto update = u.check();
    // check() succeeds even for "not a signature": the signature is carried along and first
    // examined in download().
    ASSERT_TRUE(update && update->has_value()) << c.name;
    auto package = u.download(**update);
    ASSERT_FALSE(package) << c.name;
    EXPECT_EQ(package.error(), c.error) << c.name;
    expect_untouched();
  }
}

// The manifest is not signed: only the version in the signature's trusted comment vouches for
// what the package is.
TEST_F(UpdaterTest, APackageIsInstalledOnlyAsTheVersionItsSignatureNames) {
  // Starts with the ELF magic and is signed with the right key, so nothing but its version can get
  // it refused.
  const std::string old_release = std::string("\x7f") + "ELF old release 0.2.0, validly signed";
  const std::string good = release_signature("0.4.0");
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string served;
    std::string signature;
    std::string error;  // empty: accepted
  };
  // The first case is a replay: genuine bytes with their genuine signature for 0.2.0, offered as
  // 0.4.0. Rewriting the trusted comment to say 0.4.0 does not help, since the comment is covered
  // by a signature as well. The last case shows that versions are compared after parsing, so
  // v0.4.0 matches 0.4.0.
  const Case cases[] = {
      {"an older release under a newer manifest", "0.4.0", old_release,
       release_signature("0.2.0", old_release),
       "The package is signed as version 0.2.0, not as the release manifest's version 0.4.0"},
      {"no version in the signature", "0.4.0", kNewProgram,
       key_.sign(kNewProgram, "timestamp:1765800000\tfile:quorla-desktop"),
       "The signature names no release version"},
      {"two versions in the signature", "0.4.0", kNewProgram,
       key_.sign(kNewProgram, "version:0.4.0 version:0.2.0"),
       "The signature names more than one release version"},
      {"the trusted comment edited to the manifest's version", "0.4.0", old_release,
       testing::with_line(release_signature("0.2.0", old_release), 2,
                          "trusted comment: timestamp:1765800000\tfile:quorla-desktop\t"
                          "version:0.4.0"),
       "The signature's trusted comment was altered"},
      {"the manifest's version with a leading v", "v0.4.0", kNewProgram, good, ""},
  };
  for (const Case& c : cases) {
    // Names the case in every failure of this pass, including those raised inside
    // expect_untouched().
    SCOPED_TRACE(c.name);
    server_->route("/pkg/quorla-desktop", {200, c.served, ""});
    server_->route("/latest.json", {200, manifest(c.manifest_version, c.signature), ""});
    Updater u = updater();
    auto update = u.check();
    ASSERT_TRUE(update && update->has_value());
    auto package = u.download(**update);
    // Placed before the branch so that it covers the accepted package too: a verified download
    // stays in memory until install() is called.
    expect_untouched();
    if (c.error.empty()) {
      ASSERT_TRUE(package) << package.error();
      continue;
    }
    ASSERT_FALSE(package);
    EXPECT_EQ(package.error(), c.error);
  }

  // A release that is not newer than the running one is refused even if an update names it.
  server_->route("/pkg/quorla-desktop", {200, old_release, ""});
  // Built by hand because check() reports no update for an older version. The manifest and the
  // signature both say 0.1.1, so they agree with each other and the comparison with the running
  // 0.1.2 is what refuses the package.
  Update stale{*Version::parse("0.1.2"),
               {},
               {server_->url("/pkg/quorla-desktop"), release_signature("0.1.1", old_release)}};
  stale.manifest.version = *Version::parse("0.1.1");
  auto package = updater().download(stale);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error(),
            "The package is signed as version 0.1.1, which is not newer than the running "
            "version 0.1.2");
  expect_untouched();
}

TEST_F(UpdaterTest, PackageLargerThanAllowedIsRefused) {
  server_->route("/latest.json", {200, manifest("0.2.0", release_signature("0.2.0")), ""});
  // The limit of 1000 bytes is far below the 200023 that are served. The manifest also has to fit
  // its own limit, which is separate, so check() still succeeds.
  Updater u = updater({server_->url("/latest.json")}, database_, /*max_package=*/1000);
  auto update = u.check();
  ASSERT_TRUE(update && update->has_value());
  auto package = u.download(**update);
  ASSERT_FALSE(package);
  EXPECT_EQ(package.error(), "The download is larger than allowed");
  expect_untouched();
}

// Each case has a single endpoint, so the error returned is that endpoint's own and no fallback
// can hide it.
TEST_F(UpdaterTest, CheckFailures) {
  const std::string insecure(kInsecureEndpointError);
  // Ten bytes over the limit. The expected message is the one for downloads, so the body is cut
  // off while being read and never gets to the manifest parser's own size check.
  server_->route("/huge.json", {200, std::string(kMaxManifestBytes + 10, ' '), ""});
  server_->route("/html.json", {200, "<html>maintenance</html>", ""});
  server_->route("/other-platform.json",
                 {200, manifest("0.2.0", release_signature("0.2.0"), "darwin-aarch64"), ""});
  // The third field of a route is the redirect target. This one points at the same port with plain
  // http, so the scheme is the only thing to object to.
  server_->route("/to-http.json",
                 {302, "", "http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json"});
  server_->route("/gone.json", {500, "", ""});

  struct Case {
    const char* name;
    std::string endpoint;
    std::string error_start;
  };
  const Case cases[] = {
      {"http endpoint", "http://127.0.0.1:" + std::to_string(server_->port()) + "/latest.json",
       insecure},
      {"unreachable endpoint",
       "https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", "Could not reach"},
      {"redirect to http", server_->url("/to-http.json"),
       "Refused a redirect to a non-https address: http://127.0.0.1:"},
      {"huge manifest", server_->url("/huge.json"), "The download is larger than allowed"},
      {"not JSON", server_->url("/html.json"), "The release manifest is not a JSON object"},
      {"another platform only", server_->url("/other-platform.json"),
       "The release manifest has no package for linux-x86_64"},
      {"server error", server_->url("/gone.json"),
       server_->url("/gone.json") + " answered with status 500"},
  };
  for (const Case& c : cases) {
    auto result = updater({c.endpoint}, database_).check();
    ASSERT_FALSE(result) << c.name;
    // Compares only the start, since some messages continue with details such as a port that
    // changes from run to run.
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << c.name << ": " << result.error();
  }
  EXPECT_EQ(server_->requests("/latest.json"), 0);  // neither the http endpoint nor the redirect
  expect_untouched();
}

// The manifest and its signature are good, so the certificate is the only possible cause of
// failure. It is reported with the same "Could not reach" as a server that does not answer.
TEST_F(UpdaterTest, OnlyTheInjectedCertificatesAreTrusted) {
  server_->route("/latest.json", {200, manifest("0.2.0", release_signature("0.2.0")), ""});
  // The system's trust store does not know the test CA.
  auto result = updater({server_->url("/latest.json")}, nullptr).check();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Could not reach")) << result.error();
}

// The first endpoint refuses the connection, so the second must be tried. That one redirects to
// the relative address /latest.json, which has to be resolved against the address that was asked
// and stays on https.
TEST_F(UpdaterTest, FollowsHttpsRedirectsAndFallsBackToTheNextEndpoint) {
  server_->route("/latest.json", {200, manifest("0.3.0", release_signature("0.3.0")), ""});
  server_->route("/moved.json", {301, "", "/latest.json"});
  auto result = updater({"https://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json",
                         server_->url("/moved.json")},
                        database_)
                    .check();
  ASSERT_TRUE(result) << result.error();
  ASSERT_TRUE(result->has_value());
  EXPECT_EQ((*result)->manifest.version.to_string(), "0.3.0");
}

TEST(ReadBody, RefusesBodiesThatDoNotMatchTheirAnnouncedLength) {
  struct Case {
    std::string body;
    std::optional<std::uint64_t> announced;
    std::size_t max;
    std::string error;  // empty: read whole
  };
  // The announced length and the maximum are separate bounds. Ten bytes announced as 5 are too
  // many and three are too few, while without an announcement only the maximum counts. An
  // announced 500 is refused against a maximum of 100 although just five bytes would arrive.
  const Case cases[] = {
      {"12345", 5, 100, ""},
      {"12345", std::nullopt, 100, ""},
      {"", 0, 100, ""},
      {"1234567890", 5, 100, "The download is larger than announced"},
      {"123", 5, 100, "The download ended before its announced length"},
      {"12345", std::nullopt, 4, "The download is larger than allowed"},
      {"12345", 500, 100, "The download is larger than allowed"},
  };
  for (const Case& c : cases) {
    // The stream reads straight from c.body without copying it, so the case must outlive the
    // stream. The null destroy function leaves the bytes with the string.
    GInputStream* stream =
        g_memory_input_stream_new_from_data(c.body.data(), c.body.size(), nullptr);
    std::size_t chunks = 0;
    // The start callback is left empty, which read_body has to tolerate. Only the chunk callback
    // is counted.
    auto body =
        read_body(stream, c.announced, c.max, {{}, [&](std::size_t n) { chunks += n; }}, nullptr);
    g_object_unref(stream);
    if (c.error.empty()) {
      ASSERT_TRUE(body) << c.body << ": " << body.error();
      EXPECT_EQ(as_text(*body), c.body);
      EXPECT_EQ(chunks, c.body.size());
    } else {
      ASSERT_FALSE(body) << c.body;
      EXPECT_EQ(body.error(), c.error) << c.body;
    }
  }
}

TEST(ReplaceExecutable, FailureLeavesNoTemporaryFile) {
  TempDir dir;
  fs::path target = dir.path() / "quorla-desktop";
  std::ofstream(target) << "old";
  // Without write permission on the directory no temporary file can be created next to the target,
  // so the replacement fails at its first step.
  fs::permissions(dir.path(), fs::perms(0500));
  const std::string bytes =
      "\x7f"
      "ELF new";
  auto result = replace_executable(
      target, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // Restored before any assertion, because a failing ASSERT returns at once and the directory
  // could then not be emptied.
  fs::permissions(dir.path(), fs::perms(0700));
  if (geteuid() != 0) {  // root writes anywhere
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Could not create the update file")) << result.error();
  }
  // Covers every user: where the replacement failed, the old program must be whole and alone in
  // its directory.
  if (!result) {
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"quorla-desktop"});
  }
  // A target that is a directory cannot be replaced by a file.
  fs::create_directory(dir.path() / "dir-target");
  // Here the directory is writable, so the temporary file can be made and the failure comes from
  // the last step, moving it over the target.
  auto onto_dir =
      replace_executable(dir.path() / "dir-target",
                         {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  ASSERT_FALSE(onto_dir);
  EXPECT_TRUE(onto_dir.error().starts_with("Could not replace the executable")) << onto_dir.error();
  EXPECT_TRUE(fs::is_directory(dir.path() / "dir-target"));
}

}  // namespace
}  // namespace quorla::ext::updater
