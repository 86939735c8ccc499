/*
 * Pins how a relay passes launches to a receiver that may come later. Launches made before
 * attach() are held and then delivered in order, later ones arrive during the call itself, and
 * close() ends delivery for good. The second test runs a delivery on another thread to show that
 * close() blocks until it has finished.
 */
#include "platform/extensions/single_instance/launch_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quorla::ext::single_instance {
namespace {

std::vector<std::string> first_args(const std::vector<Launch>& launches) {
  std::vector<std::string> out;
  for (const auto& l : launches)
    out.push_back(l.args.empty() ? "" : l.args[0]);
  return out;
}

TEST(LaunchRelay, LaunchesBeforeTheReceiverWaitInOrderAndNoneAfterClose) {
  LaunchRelay relay;
  auto callback = relay.callback();
  callback({{"a"}, "/one"});
  callback({{"b"}, "/two"});
  std::vector<Launch> got;
  relay.attach([&](Launch l) { got.push_back(std::move(l)); });
  ASSERT_EQ(first_args(got), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(got[1].cwd, "/two");
  callback({{"c"}, "/three"});
  EXPECT_EQ(first_args(got), (std::vector<std::string>{"a", "b", "c"}));
  relay.close();
  callback({{"d"}, "/four"});
  relay.attach([&](Launch l) { got.push_back(std::move(l)); });
  EXPECT_EQ(got.size(), 3u) << "a closed relay takes no receiver and delivers nothing";
}

TEST(LaunchRelay, CloseWaitsForADeliveryUnderWay) {
  LaunchRelay relay;
  std::atomic<bool> inside{false}, finished{false};
  relay.attach([&](Launch) {
    inside = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    finished = true;
  });
  std::thread listener([&] { relay.deliver({{"x"}, "/"}); });
  // close() has to start while the receiver is running. Once `inside` is set the receiver still
  // sleeps 100 ms, so a close() that did not wait would find `finished` false.
  while (!inside)
    std::this_thread::yield();
  relay.close();
  EXPECT_TRUE(finished) << "after close() no receiver call is still running";
  listener.join();
}

}  // namespace
}  // namespace quorla::ext::single_instance
