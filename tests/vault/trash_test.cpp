#include "src/vault/trash.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

// GLib reads HOME and XDG_DATA_HOME once, at its first use in the process: each test case runs in
// its own process and sets them first, so the Trash is the one of a temporary home.
class SystemTrash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorla-trash-XXXXXX").string();
    home_ = mkdtemp(pattern.data());
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    fs::create_directories(home_ / "vault");
  }
  void TearDown() override { fs::remove_all(home_); }
  fs::path home_;
};

TEST_F(SystemTrash, MovesTheFileIntoTheUsersTrash) {
  fs::path task = home_ / "vault" / "buy-milk.md";
  std::ofstream(task) << "---\ntitle: Buy milk\nstatus: inbox\n---\n";
  auto result = system_trash()->move_to_trash(task.string());
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_FALSE(fs::exists(task));
  EXPECT_TRUE(fs::exists(home_ / "data" / "Trash" / "files" / "buy-milk.md"));
  EXPECT_TRUE(fs::exists(home_ / "data" / "Trash" / "info" / "buy-milk.md.trashinfo"));
}

TEST_F(SystemTrash, MissingFileIsAnErrorNamingTheFile) {
  fs::path gone = home_ / "vault" / "gone.md";
  auto result = system_trash()->move_to_trash(gone.string());
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("gone.md"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace quorla::vault
