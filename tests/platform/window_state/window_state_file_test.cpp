/*
 * Tests saving and loading window states as JSON in a fresh temporary directory. An absent file
 * counts as no saved states, an unreadable one is an error, and a bad entry costs only itself.
 */
#include "platform/extensions/window_state/window_state_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace quorla::ext::window_state {
namespace {

class WindowStateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this must be a writable array.
    char tmpl[] = "/tmp/quorla-ws-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(WindowStateFile, RoundTripAndMissingFile) {
  // The config directory does not exist yet, so writing has to create it.
  auto file = dir_ / "config" / kWindowStateFileName;
  ASSERT_EQ(read_window_states(file).value(), WindowStates{});
  WindowStates states = {{"main", {1200, 800, 10, -20, true, true, false, false}}};
  ASSERT_TRUE(write_window_states(file, states));
  EXPECT_EQ(read_window_states(file).value(), states);
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
}

TEST_F(WindowStateFile, BrokenFileIsAnErrorNotACrash) {
  auto file = dir_ / kWindowStateFileName;
  // The last two are valid JSON but not objects.
  for (const char* text : {"", "{", "[1,2]", "null"}) {
    std::ofstream(file) << text;
    EXPECT_FALSE(read_window_states(file)) << text;
  }
  std::ofstream(file) << R"({"main": {"width": "wide", "height": 700}, "other": 3})";
  auto states = read_window_states(file);
  ASSERT_TRUE(states);
  EXPECT_EQ(states->at("main").width, 0) << "a field of the wrong type is left at its default";
  EXPECT_EQ(states->at("main").height, 700);
  EXPECT_FALSE(states->contains("other"));
}

}  // namespace
}  // namespace quorla::ext::window_state
