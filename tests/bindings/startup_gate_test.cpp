#include "src/bindings/startup_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorla::bindings {
namespace {

class StartupGateTest : public ::testing::Test {
 protected:
  StartupGateTest() : gate_(std::make_shared<Dispatcher>(std::make_shared<Services>())) {}

  void send(const std::string& command) {
    gate_.run_or_hold(command, [this, command] { ran_.push_back(command); });
  }

  StartupGate gate_;
  std::vector<std::string> ran_;
};

TEST_F(StartupGateTest, OpenGateRunsEveryRequestAtOnce) {
  send("list_tasks");
  send("load_preferences");
  EXPECT_EQ(ran_, (std::vector<std::string>{"list_tasks", "load_preferences"}));
}

TEST_F(StartupGateTest, CommandsOfAPendingPartWaitAndRunInArrivalOrder) {
  gate_.close(Injected::vault_manager);
  send("list_tasks");
  send("load_preferences");  // not given the vault: runs now
  send("init_vault");
  send("unknown_command");  // the shell answers it: not held
  send("get_task");
  EXPECT_EQ(ran_, (std::vector<std::string>{"load_preferences", "unknown_command"}));

  gate_.open(Injected::quick_pane);  // another part: nothing changes
  EXPECT_EQ(ran_.size(), 2u);

  gate_.open(Injected::vault_manager);
  EXPECT_EQ(ran_, (std::vector<std::string>{"load_preferences", "unknown_command", "list_tasks",
                                            "init_vault", "get_task"}));
  send("list_tasks");
  EXPECT_EQ(ran_.back(), "list_tasks");
  EXPECT_EQ(ran_.size(), 6u);
}

TEST_F(StartupGateTest, EachPartReleasesItsOwnCommands) {
  gate_.close(Injected::vault_manager);
  gate_.close(Injected::quick_pane);
  gate_.close(Injected::quick_pane);  // closing twice is closing once
  send("show_quick_pane");
  send("list_areas");
  gate_.open(Injected::quick_pane);
  EXPECT_EQ(ran_, std::vector<std::string>{"show_quick_pane"});
  gate_.open(Injected::vault_manager);
  EXPECT_EQ(ran_, (std::vector<std::string>{"show_quick_pane", "list_areas"}));
}

TEST_F(StartupGateTest, ARequestThatClosesThePartAgainHoldsThoseAfterIt) {
  // A write run at the opening closes the vault's part while it runs elsewhere, as the
  // application's writes do; the requests after it wait for it to finish.
  gate_.close(Injected::vault_manager);
  gate_.run_or_hold("update_task", [this] {
    ran_.push_back("update_task");
    gate_.close(Injected::vault_manager);
  });
  send("get_task");
  send("load_preferences");  // not given the vault: runs now
  send("list_tasks");
  EXPECT_EQ(ran_, std::vector<std::string>{"load_preferences"});

  gate_.open(Injected::vault_manager);
  EXPECT_EQ(ran_, (std::vector<std::string>{"load_preferences", "update_task"}));
  send("get_area");  // after the write too, behind those that came first
  EXPECT_EQ(ran_.size(), 2u);

  gate_.open(Injected::vault_manager);
  EXPECT_EQ(ran_, (std::vector<std::string>{"load_preferences", "update_task", "get_task",
                                            "list_tasks", "get_area"}));
}

}  // namespace
}  // namespace quorla::bindings
