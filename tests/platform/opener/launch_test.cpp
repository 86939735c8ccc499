// Launching through GIO with a recording handler as the default application, in isolated XDG
// directories: the handler must receive the value as one argument, with nothing interpreted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gio/gio.h>

#include "platform/extensions/opener/launch.h"

namespace quorla::ext::opener {
namespace {

namespace fs = std::filesystem;

// GIO hands a local file to a handler as its path or as its file URI.
fs::path local_path(const std::string& argument) {
  // An argument that is neither a path nor a file URI gives an empty path, which then fails the
  // comparison in the test.
  if (argument.starts_with("/")) {
    return argument;
  }
  char* path = g_filename_from_uri(argument.c_str(), nullptr, nullptr);
  fs::path out = path != nullptr ? path : "";
  g_free(path);
  return out;
}

// The default handler is a script that writes down its arguments. A test starts a launch with
// run(), which waits for the launcher's report, and then reads the script's record with
// received(), which waits for the handler itself.
class LaunchTest : public ::testing::Test {
 protected:
  // GIO reads the XDG directories once per process, so the suite shares one set.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "quorla-opener-XXXXXX").string();
    // mkdtemp writes the final name into the string it is given.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    root_ = pattern;
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    fs::create_directories(root_ / "files");
    // The script writes the number of arguments and then each on its own line. It fills
    // received.tmp and renames it, so a reader that sees "received" finds it complete.
    std::ofstream(root_ / "record.sh") << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" +
                                              (root_ / "received.tmp").string() + "\"\nmv \"" +
                                              (root_ / "received.tmp").string() + "\" \"" +
                                              (root_ / "received").string() + "\"\n";
    fs::permissions(root_ / "record.sh", fs::perms(0755));
    // %u passes one file or URL. The MIME types cover the three things opened here: the obsidian
    // scheme, Markdown files and folders.
    std::ofstream(root_ / "data/applications/quorla-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec="
        << (root_ / "record.sh").string()
        << " %u\nMimeType=x-scheme-handler/obsidian;text/markdown;inode/directory;\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/obsidian=quorla-test-recorder.desktop\n"
           "text/markdown=quorla-test-recorder.desktop\ninode/"
           "directory=quorla-test-recorder.desktop\n";
    // The environment has to be in place before the first GIO call, which is why it is set here
    // and not in the tests.
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // /usr/share stays in the list because the shared MIME database usually lives there, and GIO
    // needs it to know a .md file as text/markdown.
    setenv("XDG_DATA_DIRS", (root_ / "data").string().append(":/usr/share").c_str(), 1);
    // No session bus: revealing falls back to opening the folder.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
    // Keeps GIO on its built-in local file access, with no outside file system service involved.
    setenv("GIO_USE_VFS", "local", 1);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  // Without this received() would return the previous test's record at once.
  void SetUp() override { fs::remove(root_ / "received"); }

  // Runs the main loop until `start` reports, and returns the result.
  std::expected<void, std::string> run(const std::function<void(Done)>& start) {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    std::optional<std::expected<void, std::string>> result;
    start([&](std::expected<void, std::string> r) {
      result = r;
      g_main_loop_quit(loop);
    });
    // start may report before it returns, for instance on a refused path. Quitting a loop that is
    // not running has no effect, so entering it then would block forever.
    if (!result) {
      g_main_loop_run(loop);
    }
    g_main_loop_unref(loop);
    return *result;
  }

  // The handler's arguments, once it has run.
  static std::vector<std::string> received() {
    // The launch can be reported before the handler has finished, hence the polling: up to 500
    // times 10 ms, five seconds. If no record appears the result is empty.
    for (int i = 0; i < 500 && !fs::exists(root_ / "received"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(root_ / "received");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
    return lines;
  }

  static inline fs::path root_;
};

TEST_F(LaunchTest, OpensUrlsAndPathsAsOneArgumentWithoutAShell) {
  // A shell would split this at the semicolon and run the touch command. The record must be "1"
  // and then the URL, byte for byte.
  const std::string url = "obsidian://open?path=%2Fhome%2Fu%2Fa%20b.md;$(touch%20pwned)";
  auto opened = run([&](Done done) { open_uri(url, std::move(done)); });
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(received(), (std::vector<std::string>{"1", url}));
  // The second launch needs a fresh record to wait for.
  fs::remove(root_ / "received");

  const fs::path file = root_ / "files" / "buy milk;$(touch pwned).md";
  std::ofstream(file) << "---\ntitle: x\n---\n";
  auto path_opened = run([&](Done done) { open_path(file.string(), std::move(done)); });
  ASSERT_TRUE(path_opened) << path_opened.error();
  std::vector<std::string> args = received();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], "1");
  // The path may arrive as a URI with its space and other characters escaped, so it is decoded
  // before comparing.
  EXPECT_EQ(local_path(args[1]), file);
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  EXPECT_FALSE(fs::exists(root_ / "files" / "pwned"));
}

TEST_F(LaunchTest, RevealWithoutAFileManagerOpensTheFolder) {
  const fs::path file = root_ / "files" / "a.md";
  std::ofstream(file) << "x";
  auto revealed = run([&](Done done) { reveal_items({file.string()}, std::move(done)); });
  ASSERT_TRUE(revealed) << revealed.error();
  std::vector<std::string> args = received();
  ASSERT_EQ(args.size(), 2u);
  // The folder arrives, not the file in it: opening the file would have reached the same recorder
  // through text/markdown.
  EXPECT_EQ(local_path(args[1]), root_ / "files");

  // A relative path is refused before anything is launched, with the path quoted as given.
  auto relative = run([&](Done done) { reveal_items({"files/a.md"}, std::move(done)); });
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "Not an absolute path: files/a.md");
}

TEST_F(LaunchTest, NoHandlerIsAnError) {
  // No handler is registered for this scheme. Only the failure is checked, not its wording.
  auto opened = run([&](Done done) { open_uri("x-quorla-nothing://a", std::move(done)); });
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace quorla::ext::opener
