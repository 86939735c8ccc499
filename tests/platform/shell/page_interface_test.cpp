/*
 * Runs the generated page script outside a browser: the script is written to a file and handed to
 * Node with a test module, whose exit status decides the result. A second test pins which labels
 * the validator accepts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell/page_interface.h"

namespace {

TEST(PageInterface, BehavesInABareJavaScriptContext) {
  const auto script = std::filesystem::path(QUORLA_TEST_BINARY_DIR) / "page_interface.js";
  // The temporary stream closes at the end of this statement, so the file is complete before Node
  // opens it.
  std::ofstream(script) << quorla::shell::page_interface_script("main");
  const std::string command = std::string("node '") + QUORLA_TEST_DIR +
                              "/page_interface_test.mjs' '" + script.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(PageInterface, LabelsAreCheckedBeforeTheyReachTheScript) {
  for (const char* good : {"main", "quick-pane", "automation-1", "a_b/c:d"}) {
    EXPECT_TRUE(quorla::shell::is_valid_label(good)) << good;
  }
  for (const char* bad : {"", "a b", "x\"); alert(1); (\"", "line\nbreak", "ü"}) {
    EXPECT_FALSE(quorla::shell::is_valid_label(bad)) << bad;
  }
}

}  // namespace
