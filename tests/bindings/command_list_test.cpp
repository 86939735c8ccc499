/*
 * Pins the command list that the TypeScript client is generated from: names, order, async and
 * error shapes, payload arguments, doc texts and record types. The tests build the list anew and
 * compare it with fixed values, so a changed command has to be changed here as well. The last test
 * generates the client text and compares it with the committed file, which ties the list to what
 * the page uses.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "src/bindings/command_table.h"
#include "src/bindings/typescript.h"

namespace quorla::bindings {
namespace {

// The order matters: the tests below refer to commands by position, so one inserted in the middle
// shifts the numbers after it.
const std::vector<std::string> kListOrder = {"greet",
                                             "load_preferences",
                                             "save_preferences",
                                             "send_native_notification",
                                             "save_emergency_data",
                                             "load_emergency_data",
                                             "cleanup_old_recovery_files",
                                             "show_quick_pane",
                                             "dismiss_quick_pane",
                                             "toggle_quick_pane",
                                             "get_default_quick_pane_shortcut",
                                             "update_quick_pane_shortcut",
                                             "read_cli_config",
                                             "get_app_data_dir",
                                             "open_app_data_dir",
                                             "is_dev_mode",
                                             "get_dummy_vault_paths",
                                             "init_vault",
                                             "is_vault_configured",
                                             "refresh_vault",
                                             "list_tasks",
                                             "list_projects",
                                             "list_areas",
                                             "get_task",
                                             "get_project",
                                             "get_area",
                                             "create_task",
                                             "create_project",
                                             "update_task",
                                             "update_project",
                                             "delete_task",
                                             "get_entity_raw_content"};

TEST(CommandList, HasTheThirtyTwoCommandsInOrderWithTheirShapes) {
  CommandList list = build_command_list();
  // An assertion that stops the test, since the loop indexes `kListOrder` by the list's own size.
  ASSERT_EQ(list.entries.size(), 32u);
  // Positions count from 1, so 2 is `load_preferences` and 13 is `read_cli_config`.
  std::set<size_t> async_positions, bare_positions;
  for (size_t i = 0; i < list.entries.size(); ++i) {
    const CommandDesc& c = *list.entries[i];
    EXPECT_EQ(c.name, kListOrder[i]);
    if (c.async)
      async_positions.insert(i + 1);
    if (c.error == ErrorKind::none)
      bare_positions.insert(i + 1);
    // Holds both ways: `get_dummy_vault_paths` must have no doc text, and every other command must
    // have one.
    EXPECT_EQ(c.doc.empty(), c.name == "get_dummy_vault_paths") << c.name;
  }
  EXPECT_EQ(async_positions, (std::set<size_t>{2, 3, 4, 5, 6, 7, 13}));
  EXPECT_EQ(bare_positions, (std::set<size_t>{11, 16, 17, 19}));
}

TEST(CommandList, ListsOnlyPayloadArguments) {
  CommandList list = build_command_list();
  // The name must be in the list, since the found iterator is dereferenced directly.
  auto find = [&](const std::string& name) {
    return *std::find_if(list.entries.begin(), list.entries.end(),
                         [&](const CommandDesc* c) { return c->name == name; });
  };
  const CommandDesc* init = find("init_vault");
  ASSERT_EQ(init->args.size(), 4u);
  EXPECT_EQ(init->args[0].key, "tasksDir");
  EXPECT_EQ(init->args[3].key, "ignore");
  // `ignore` is the optional argument of the four, so the client may leave it out.
  EXPECT_FALSE(init->args[3].required);
  for (const char* none :
       {"load_preferences", "cleanup_old_recovery_files", "show_quick_pane", "dismiss_quick_pane",
        "toggle_quick_pane", "get_app_data_dir", "open_app_data_dir"}) {
    EXPECT_TRUE(find(none)->args.empty()) << none;
    // These commands do take something, but from the program and not from the page, so it belongs
    // in `injected` and must not appear among the client's arguments.
    EXPECT_FALSE(find(none)->injected.empty()) << none;
  }
}

TEST(CommandList, DocTextLinesStartWithABlankAndKeepEmptyLines) {
  CommandList list = build_command_list();
  // Index 30 is position 31, `delete_task`.
  const CommandDesc& del = *list.entries[30];
  EXPECT_EQ(del.doc,
            " Delete a task by ID.\n\n If `permanent` is true, the file is permanently deleted.\n"
            " Otherwise, it's moved to the OS trash/recycle bin.");
}

TEST(CommandList, RegistryHoldsEachRecordOnceWithNestedOnes) {
  CommandList list = build_command_list();
  const auto& order = list.records.order();
  std::set<std::string> unique(order.begin(), order.end());
  // A set drops duplicates, so equal sizes mean that no record was registered twice, although
  // types such as `Task` are reached from several commands.
  EXPECT_EQ(unique.size(), order.size());
  EXPECT_EQ(unique,
            (std::set<std::string>{"AppPreferences", "RecoveryError", "CliConfig", "CliConfigError",
                                   "DummyVaultPaths", "VaultError", "Task", "TaskStatus", "Project",
                                   "ProjectStatus", "Area", "AreaStatus", "CreateTaskOptions",
                                   "CreateProjectOptions", "TaskUpdate", "ProjectUpdate"}));
  EXPECT_EQ(list.records.at("VaultError").variants.size(), 10u);
  EXPECT_EQ(list.records.at("Task").fields.size(), 13u);
  EXPECT_EQ(list.records.at("AppPreferences").fields.size(), 9u);
}

TEST(CommandList, CamelCase) {
  // Each underscore goes and the letter after it becomes a capital; a name without one stays as it
  // is.
  EXPECT_EQ(camel_case("get_default_quick_pane_shortcut"), "getDefaultQuickPaneShortcut");
  EXPECT_EQ(camel_case("greet"), "greet");
  EXPECT_EQ(camel_case("entity_type"), "entityType");
}

// The committed client must be what the generator writes today.
TEST(CommandList, CommittedBindingsMatchTheGenerator) {
  // The test needs this variable to find the source tree. Without it the test stops here, before a
  // null pointer is made into a string.
  const char* source = std::getenv("QUORLA_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  // Read in binary, so that line endings count in the comparison too.
  std::ifstream in(std::string(source) + "/ui/shared/bindings.ts", std::ios::binary);
  ASSERT_TRUE(in) << "ui/shared/bindings.ts is missing: run `make bindings`";
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), generate_typescript(build_command_list()))
      << "ui/shared/bindings.ts is out of date: run `make bindings`";
}

}  // namespace
}  // namespace quorla::bindings
