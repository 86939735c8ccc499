/*
 * Checks how the companion tool's configuration is read from .quorla.json in the user's home and
 * how the result or the error is turned into JSON. The fixture gives each test its own temporary
 * home without the file, and the test puts there whatever it needs, from valid text to a FIFO.
 * Failures fall into kinds: no home, no file, a file that can't be read, and content that can't be
 * parsed. The last two carry a message, which the tests compare exactly where its wording matters.
 */
#include "src/commands/config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "base/log.h"
#include "tests/commands/test_support.h"

namespace quorla::commands {
namespace {

using testing::TempDir;
using Kind = CliConfigError::Kind;

class CompanionConfig : public ::testing::Test {
 protected:
  // Declared first because the two members below are initialised from its path, and members are
  // initialised in the order of their declaration.
  TempDir tmp;
  UserEnvironment env = testing::environment_in(tmp.path());
  std::filesystem::path file = tmp.path() / "home" / ".quorla.json";
  // Makes only the home directory, so a test that writes nothing sees a missing file and not a
  // missing home.
  void SetUp() override { std::filesystem::create_directories(file.parent_path()); }
};

TEST_F(CompanionConfig, FindsTheHomeFromHomeOrTheAccountDatabase) {
  testing::write_file(file, R"({"tasksDir": "~/T"})");
  std::string home = file.parent_path().string();
  EXPECT_EQ(read_cli_config({.home = "", .account_home = home})->tasks_dir, "~/T");
  EXPECT_EQ(read_cli_config({.home = std::nullopt, .account_home = home})->tasks_dir, "~/T");
  // A home that is set wins: the account's directory doesn't exist here, so reading it would give
  // FileNotFound.
  EXPECT_EQ(read_cli_config({.home = home, .account_home = "/nonexistent"})->tasks_dir, "~/T");

  auto no_home = read_cli_config({.home = "", .account_home = ""});
  ASSERT_FALSE(no_home.has_value());
  EXPECT_EQ(cli_config_error_to_json(no_home.error()).dump(), R"({"type":"HomeNotFound"})");
}

TEST_F(CompanionConfig, AMissingFileMeansTheToolWasNeverSetUp) {
  auto missing = read_cli_config(env);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(cli_config_error_to_json(missing.error()).dump(), R"({"type":"FileNotFound"})");

  // The link itself exists but its target doesn't. Opening follows the link, so the answer is the
  // same as for no file at all.
  std::filesystem::create_symlink(tmp.path() / "nowhere", file);
  EXPECT_EQ(read_cli_config(env), std::unexpected(CliConfigError{Kind::FileNotFound, {}}));
}

TEST_F(CompanionConfig, ReadsOnlyTheFourKeysAndPassesValuesOnUnchanged) {
  testing::write_file(file, R"({
    "tasksDir": "~/vault/Tasks", "projectsDir": "rel/Projects", "areasDir": null,
    "ignore": ["*.bak", "drafts/**"], "editor": {"command": ["vim"], "wait": true}, "version": 3
  })");
  log::Capture capture;
  auto config = read_cli_config(env);
  ASSERT_TRUE(config.has_value()) << config.error().message;
  // The file names projectsDir before areasDir, but the answer has its own fixed order. An unset
  // value is written as null rather than left out, and "~" and relative paths are not expanded.
  EXPECT_EQ(cli_config_to_json(*config).dump(),
            R"({"tasksDir":"~/vault/Tasks","areasDir":null,"projectsDir":"rel/Projects",)"
            R"("ignore":["*.bak","drafts/**"]})");
  EXPECT_TRUE(capture.records().empty()) << "the module writes no log line";

  for (const char* empty : {"{}", "[]"}) {
    testing::write_file(file, empty);
    EXPECT_EQ(read_cli_config(env), CliConfig{}) << empty;
  }
  // The array form fills the fields by position, and positions that are not given stay unset.
  testing::write_file(file, R"(["/t", "/a"])");
  EXPECT_EQ(read_cli_config(env), (CliConfig{"/t", "/a", std::nullopt, std::nullopt}));
}

TEST_F(CompanionConfig, MalformedContentIsAParseErrorWithThePosition) {
  struct Case {
    const char* text;
    const char* message;  // the full reader text
  };
  // The column is that of the last character of the offending item. In the first row the 5 is
  // character 14; in the second, null fills columns 18 to 21, so 21 is reported. For a repeated
  // key it is the closing quote of the second key, and for a list that is too long the end of the
  // fifth element.
  const Case cases[] = {
      {R"({"tasksDir": 5})",
       "invalid type: integer `5`, expected a string or null at line 1, column 14"},
      {R"({"ignore": ["a", null]})", "invalid type: null, expected a string at line 1, column 21"},
      {R"({"tasksDir": "a", "tasksDir": "b"})", "duplicate field `tasksDir` at line 1, column 28"},
      {R"(["a", "b", "c", null, null])",
       "invalid length 5, expected struct CliConfig with 4 elements at line 1, column 26"},
      {R"("~/vault")",
       "invalid type: string \"~/vault\", expected struct CliConfig at line 1, column 9"},
  };
  for (const Case& c : cases) {
    testing::write_file(file, c.text);
    auto got = read_cli_config(env);
    ASSERT_FALSE(got.has_value()) << c.text;
    EXPECT_EQ(got.error(), (CliConfigError{Kind::ParseError, c.message})) << c.text;
  }
  // Syntax errors: only the kind and the start of the message are fixed here, so the parser's own
  // wording may change. An empty or blank file counts as malformed, not as missing.
  for (const char* text : {"", "  \n ", "{} {", "{\"tasksDir\": }"}) {
    testing::write_file(file, text);
    auto got = read_cli_config(env);
    ASSERT_FALSE(got.has_value()) << text;
    EXPECT_EQ(got.error().kind, Kind::ParseError) << text;
    EXPECT_TRUE(got.error().message.starts_with("parse error at line ")) << got.error().message;
  }
  auto json = cli_config_error_to_json(CliConfigError{Kind::ParseError, "m"}).dump();
  EXPECT_EQ(json, R"({"message":"m","type":"ParseError"})");
}

TEST_F(CompanionConfig, FilesThatCannotBeReadAreReadErrorsAndNeverHang) {
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string message;
  };
  const Case cases[] = {
      {"a directory in its place", [&] { std::filesystem::create_directory(file); },
       "Is a directory"},
      {"a FIFO in its place", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       "Not a regular file"},
      {"a 100 MB file",
       [&] {
         // truncate needs an existing file and then grows it to 100,000,000 bytes without writing
         // them, which keeps the case quick.
         testing::write_file(file, "");
         ASSERT_EQ(truncate(file.c_str(), 100'000'000), 0);
       },
       "File too large (more than 1048576 bytes)"},
      {"not UTF-8", [&] { testing::write_file(file, "{\"tasksDir\": \"\xfe\"}"); },
       "File is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    c.make();
    // Opening a FIFO for reading normally blocks until a writer appears. None ever does here, so a
    // reader that waited would hang the test instead of failing it.
    auto got = read_cli_config(env);
    ASSERT_FALSE(got.has_value()) << c.name;
    EXPECT_EQ(cli_config_error_to_json(got.error()),
              nlohmann::json({{"message", c.message}, {"type", "ReadError"}}))
        << c.name;
    // Every case uses the same path, and making the directory or the FIFO needs it to be free.
    std::filesystem::remove(file);
  }
}

TEST_F(CompanionConfig, AnUnreadableFileIsAReadError) {
  testing::write_file(file, "{}");
  // Opens every directory from the home up to and including the temporary one, so that only the
  // file's own mode can cause the refusal.
  for (auto p = file.parent_path(); p != tmp.path().parent_path(); p = p.parent_path()) {
    chmod(p.c_str(), 0755);
  }
  chmod(file.c_str(), 0000);
  // Root may read a file whatever its mode, so the read has to run without privileges. The outcome
  // comes back as text, which is then compared here.
  std::string answer = testing::run_unprivileged([&] {
    auto got = read_cli_config(env);
    return got ? std::string("read") : cli_config_error_to_json(got.error()).dump();
  });
  EXPECT_EQ(answer, R"({"message":"Permission denied","type":"ReadError"})");
}

}  // namespace
}  // namespace quorla::commands
