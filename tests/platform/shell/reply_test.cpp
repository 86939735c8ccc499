#include <glib.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/shell/reply.h"

namespace {

using quorla::shell::Reply;

// Collects envelopes on the thread that runs the default main context.
struct Sink {
  std::vector<std::string> envelopes;
  std::vector<std::thread::id> threads;
  // Runs what each answer was to run once the page had it, as the shell does once it has sent it.
  Reply::Sink make() {
    return [this](std::string envelope, Reply::Taken taken) {
      envelopes.push_back(std::move(envelope));
      threads.push_back(std::this_thread::get_id());
      if (taken)
        taken();
    };
  }
  void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
};

TEST(Reply, OnlyTheFirstAnswerCounts) {
  Sink sink;
  {
    Reply reply(sink.make());
    Reply copy = reply;
    reply.resolve(nlohmann::json{{"a", 1}});
    copy.reject_text("too late");
    reply.resolve(2);
    EXPECT_TRUE(copy.answered());
  }
  sink.drain();
  EXPECT_EQ(sink.envelopes, std::vector<std::string>{R"({"ok":{"a":1}})"});
}

TEST(Reply, ValuesOfEveryFlavourAreWritten) {
  Sink sink;
  Reply(sink.make()).resolve(nlohmann::ordered_json{{"z", 1}, {"a", 2}});
  Reply(sink.make()).resolve(std::string("bad \xff byte"));
  Reply(sink.make()).resolve(nullptr);
  Reply(sink.make()).reject(nlohmann::json{{"type", "notConfigured"}});
  sink.drain();
  EXPECT_EQ(sink.envelopes, (std::vector<std::string>{
                                R"({"ok":{"z":1,"a":2}})", "{\"ok\":\"bad \xEF\xBF\xBD byte\"}",
                                R"({"ok":null})", R"({"err":{"type":"notConfigured"}})"}));
}

TEST(Reply, ASharedTextGoesAsItIsToItsOwnSinkOrFramedToTheOther) {
  const auto list = std::make_shared<const std::string>(R"([1,"two"])");
  Sink sink;
  std::vector<std::shared_ptr<const std::string>> shared;
  const Reply::SharedSink keep = [&](std::shared_ptr<const std::string> text, Reply::Taken) {
    shared.push_back(std::move(text));
  };
  {
    Reply reply(sink.make(), keep);
    reply.resolve_shared(list);
    reply.resolve(2);  // too late
    EXPECT_TRUE(reply.answered());
  }
  Reply(sink.make()).resolve_shared(list);
  // The other answers of a reply with a shared sink still go to its envelope sink.
  Reply(sink.make(), keep).reject_text("no");
  sink.drain();
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(shared[0], list);  // the same text, not a copy
  EXPECT_EQ(sink.envelopes, (std::vector<std::string>{R"({"ok":[1,"two"]})", R"({"err":"no"})"}));
}

TEST(Reply, ARequestDroppedUnansweredIsRejectedOnce) {
  Sink sink;
  { Reply reply(sink.make()); }
  sink.drain();
  EXPECT_EQ(sink.envelopes,
            std::vector<std::string>{R"({"err":"the command ended without an answer"})"});
}

TEST(Reply, WhatWaitsForTheWholeAnswerGoesWithItToTheSinkThatSendsIt) {
  Sink sink;
  std::vector<std::string> taken;
  const auto note = [&](std::string what) { return [&taken, what] { taken.push_back(what); }; };
  Reply resolved(sink.make());
  resolved.when_taken(note("resolved"));
  Reply rejected(sink.make());
  rejected.when_taken(note("rejected"));
  std::shared_ptr<const std::string> shared_text;
  Reply::Taken shared_taken;
  Reply shared(sink.make(), [&](std::shared_ptr<const std::string> text, Reply::Taken then) {
    shared_text = std::move(text);
    shared_taken = std::move(then);
  });
  shared.when_taken(note("shared"));
  std::thread([resolved] { resolved.resolve(1); }).join();
  rejected.reject_text("no");
  shared.resolve_shared(std::make_shared<const std::string>("[1]"));
  EXPECT_TRUE(taken.empty());  // nothing before the main loop hands the answers over
  sink.drain();
  EXPECT_EQ(taken, (std::vector<std::string>{"resolved", "rejected"}));
  ASSERT_TRUE(shared_taken);  // the shared list's sink runs it once the page has the list
  shared_taken();
  EXPECT_EQ(taken.back(), "shared");
  EXPECT_EQ(*shared_text, "[1]");
}

TEST(Reply, AnswersFromWorkersWaitForTheLoopEvenWhenNobodyOwnsIt) {
  Sink sink;
  Reply reply(sink.make());
  std::thread([reply] { reply.resolve(1); }).join();
  EXPECT_TRUE(sink.envelopes.empty());
  sink.drain();
  EXPECT_EQ(sink.envelopes, std::vector<std::string>{R"({"ok":1})"});
  EXPECT_EQ(sink.threads, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST(Reply, AnswersFromOtherThreadsArriveOnTheMainThread) {
  Sink sink;
  // This thread owns the default main context, as the GTK main thread does.
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  std::vector<std::thread> workers;
  for (int i = 0; i < 8; ++i) {
    Reply reply(sink.make());
    workers.emplace_back([reply, i] {
      reply.resolve(i);
      reply.resolve(-1);
    });
  }
  for (auto& worker : workers)
    worker.join();
  EXPECT_TRUE(sink.envelopes.empty());  // nothing ran on the workers
  sink.drain();
  g_main_context_release(nullptr);
  ASSERT_EQ(sink.envelopes.size(), 8u);
  for (auto id : sink.threads)
    EXPECT_EQ(id, std::this_thread::get_id());
  std::ranges::sort(sink.envelopes);
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(sink.envelopes[i], "{\"ok\":" + std::to_string(i) + "}");
}

}  // namespace
