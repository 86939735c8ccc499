/*
 * Sends requests through the dispatcher as the shell would and checks the answer each responder
 * receives. A request carries a command name, a payload and a responder; the dispatcher finds the
 * handler, decodes the arguments, adds the injected services and answers. Synchronous commands
 * have answered by the time `call` returns, whereas async ones wait in `queued_` until a test runs
 * them. The tests share the `Services` object with the dispatcher, so replacing one of its fields
 * changes how later calls behave.
 */
#include "src/bindings/dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorla::bindings {
namespace {

using nlohmann::json;

// Shared between a test and the responder, which moves into the request, so the result can be read
// after the request is gone. A `count` of 0 means not answered yet, and more than 1 would mean
// answered twice.
struct Answer {
  bool ok = false;
  std::string text;  // the success JSON text, or the rejection value dumped
  int count = 0;
};

class FakeResponder : public Responder {
 public:
  explicit FakeResponder(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  void resolve(std::string json_text) override {
    answer_->ok = true;
    answer_->text = std::move(json_text);
    ++answer_->count;
  }
  void reject(json error) override {
    answer_->ok = false;
    answer_->text = error.dump();
    ++answer_->count;
  }

 private:
  std::shared_ptr<Answer> answer_;
};

// A responder that frames its answers, as the shell's envelope does: the value is written after
// the frame's start in one buffer.
class FramingResponder : public Responder {
 public:
  explicit FramingResponder(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}
  // An answer that took the unframed way is marked, so it can never equal the expected text that
  // starts with the frame.
  void resolve(std::string json_text) override { record(true, "unframed:" + json_text); }
  void reject(json error) override { record(false, error.dump()); }
  std::string begin_frame() override { return "<frame>"; }
  void resolve_framed(std::string text) override { record(true, std::move(text)); }

 private:
  void record(bool ok, std::string text) {
    answer_->ok = ok;
    answer_->text = std::move(text);
    ++answer_->count;
  }
  std::shared_ptr<Answer> answer_;
};

// Accepts every event and drops it, so commands that emit some can run without a shell.
class NullSink : public vault::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const json&) override { return {}; }
};

class DispatcherTest : public ::testing::Test {
 protected:
  // Builds a dispatcher whose home and data directories lie below a temporary root, so that files
  // kept there are removed with it. No vault is configured yet; a test that needs one calls
  // `init_vault` first.
  void SetUp() override {
    char tmpl[] = "/tmp/quorla-dispatch-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    auto services = std::make_shared<Services>();
    services->vault_manager = std::make_shared<vault::VaultManager>();
    services->events = std::make_shared<NullSink>();
    services->environment.home = (root_ / "home").string();
    services->environment.xdg_data_home = (root_ / "data").string();
    // Tasks wait in a queue so that tests decide when, and in which order, they run.
    services->spawn = [this](std::function<void()> task) { queued_.push_back(std::move(task)); };
    services_ = services;
    dispatcher_ = std::make_shared<Dispatcher>(services);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Returns at once with the answer object, which an async command fills in later. `handled`, if
  // given, receives whether the name matched a command.
  std::shared_ptr<Answer> call(const std::string& name, Payload payload, bool* handled = nullptr) {
    auto answer = std::make_shared<Answer>();
    bool h = dispatcher_->invoke_handler(
        Request{name, std::move(payload), "main", std::make_shared<FakeResponder>(answer)});
    if (handled)
      *handled = h;
    return answer;
  }
  std::shared_ptr<Answer> call(const std::string& name, const char* payload) {
    return call(name, Payload(json::parse(payload)));
  }

  // Lays out the three folders and a single task on disk and returns the root. The manager knows
  // nothing of them until `init_vault` is called with their paths.
  std::filesystem::path make_vault() {
    for (const char* d : {"tasks", "projects", "areas"})
      std::filesystem::create_directories(root_ / d);
    std::ofstream(root_ / "tasks" / "one.md") << "---\ntitle: One\nstatus: inbox\n---\nBody\n";
    return root_;
  }

  std::filesystem::path root_;
  std::shared_ptr<Services> services_;
  std::shared_ptr<Dispatcher> dispatcher_;
  // Tasks stay in the queue after they ran, so `back()` is the one queued last and `front()` the
  // first of the test.
  std::deque<std::function<void()>> queued_;
};

TEST_F(DispatcherTest, MatchesNamesExactly) {
  for (const char* name : {"List_tasks", "list_tasks ", "list", "LIST_TASKS", ""}) {
    // Starts with the value the check would reject, so a result that was never stored fails the
    // test.
    bool handled = true;
    auto answer = call(name, Payload(json::object()), &handled);
    EXPECT_FALSE(handled) << '"' << name << '"';
    EXPECT_EQ(answer->count, 0) << "an unmatched request is left for the shell to answer";
  }
  bool handled = false;
  call("list_tasks", Payload(json::object()), &handled);
  EXPECT_TRUE(handled);
}

TEST_F(DispatcherTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* command;
    Payload payload;
    std::string expected;  // the rejection value as JSON text
  };
  const std::string bytes_detail = "but the IPC call used a bytes payload";
  // An array payload counts as one without the key, like an empty object. Arguments are reported
  // in order: `delete_task` with no payload keys names `id`, and with a good `id` it goes on to
  // name `permanent`.
  std::vector<Case> cases = {
      {"get_task", json::object(),
       R"("invalid args `id` for command `get_task`: command get_task missing required key id")"},
      {"get_task", json::array(),
       R"("invalid args `id` for command `get_task`: command get_task missing required key id")"},
      {"get_task", json{{"id", 5}},
       R"("invalid args `id` for command `get_task`: invalid type: number `5`, expected a string")"},
      {"get_task", json{{"id", nullptr}},
       R"("invalid args `id` for command `get_task`: invalid type: null, expected a string")"},
      {"get_task", RawBytes{{1, 2, 3}},
       R"("invalid args `id` for command `get_task`: command get_task expected a value for key id )" +
           bytes_detail + "\""},
      {"delete_task", json::object(),
       R"("invalid args `id` for command `delete_task`: command delete_task missing required key id")"},
      {"delete_task", json{{"id", "abc"}},
       R"("invalid args `permanent` for command `delete_task`: command delete_task missing required key permanent")"},
      {"init_vault",
       json{{"tasksDir", "/t"}, {"projectsDir", "/p"}, {"areasDir", "/a"}, {"ignore", "*.tmp"}},
       R"("invalid args `ignore` for command `init_vault`: invalid type: string \"*.tmp\", expected a sequence")"},
      {"create_task", json{{"options", json{{"status", "someday"}}}}, ""},
  };
  for (auto& c : cases) {
    auto answer = call(c.command, std::move(c.payload));
    // The count also shows that a decoding error is answered within the call and just once.
    ASSERT_EQ(answer->count, 1) << c.command;
    EXPECT_FALSE(answer->ok) << c.command;
    // An empty `expected` marks the case where the detail after the prefix is left open, so just
    // the prefix is compared.
    if (c.expected.empty()) {
      EXPECT_TRUE(answer->text.starts_with("\"invalid args `options` for command `create_task`: "))
          << answer->text;
    } else {
      EXPECT_EQ(answer->text, c.expected);
    }
  }
}

TEST_F(DispatcherTest, CommandsWithoutKeyedArgumentsIgnoreThePayload) {
  // Bytes, a bare number and an object all get as far as the handler, whose complaint is about the
  // vault and not about the arguments.
  for (Payload payload : {Payload(RawBytes{{0xff}}), Payload(json(42)), Payload(json::object())}) {
    auto answer = call("list_tasks", std::move(payload));
    EXPECT_EQ(answer->text, R"({"message":"Vault not initialized","type":"notConfigured"})");
  }
}

TEST_F(DispatcherTest, OptionalArgumentsAbsentNullOrEmpty) {
  auto root = make_vault();
  auto base = json{{"tasksDir", (root / "tasks").string()},
                   {"projectsDir", (root / "projects").string()},
                   {"areasDir", (root / "areas").string()}};
  // `config` is set by a successful `init_vault`, so each read below comes after an assertion on
  // that call.
  auto configured_ignore = [&] {
    return services_->vault_manager->read_state(
        [](const vault::VaultState& s) { return s.config->ignore; });
  };
  json absent = base;
  ASSERT_EQ(call("init_vault", Payload(absent))->text, "null");
  EXPECT_EQ(configured_ignore(), std::nullopt);

  json null_ignore = base;
  null_ignore["ignore"] = nullptr;
  ASSERT_EQ(call("init_vault", Payload(null_ignore))->text, "null");
  // Null counts as not given, the same as a missing key.
  EXPECT_EQ(configured_ignore(), std::nullopt);

  json empty = base;
  empty["ignore"] = json::array();
  ASSERT_EQ(call("init_vault", Payload(empty))->text, "null");
  // An empty list is kept as a list and is not turned into nothing, so the page can say "ignore
  // nothing" apart from saying nothing.
  EXPECT_EQ(configured_ignore(), std::vector<std::string>{});
}

TEST_F(DispatcherTest, InjectedKeysInThePayloadAreIgnored) {
  auto root = make_vault();
  // The last two keys carry names the dispatcher injects under. Their values have the wrong types,
  // so decoding them instead of ignoring them would fail the call.
  json payload = {{"tasksDir", (root / "tasks").string()},
                  {"projectsDir", (root / "projects").string()},
                  {"areasDir", (root / "areas").string()},
                  {"vaultManager", "forged"},
                  {"app", {{"x", 1}}}};
  ASSERT_TRUE(call("init_vault", Payload(payload))->ok);
  auto plain = call("list_tasks", "{}");
  auto forged = call("list_tasks", R"({"vaultManager": null, "app": 1})");
  ASSERT_TRUE(plain->ok);
  EXPECT_EQ(plain->text, forged->text);
  auto tasks = json::parse(plain->text);
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0]["title"], "One");
  // Records keep their declared key order on the wire.
  EXPECT_TRUE(plain->text.starts_with(R"([{"id":")")) << plain->text;
}

TEST_F(DispatcherTest, ListAnswersAreTheListsJsonWrittenIntoTheFrame) {
  auto root = make_vault();
  // The title mixes characters of two, three and four UTF-8 bytes, and the body has quotes, line
  // breaks and a tab, so the answer needs each kind of JSON escape.
  std::ofstream(root / "tasks" / "two.md") << "---\ntitle: \"Zwei \u00fcber \u6771\u4eac "
                                              "\U0001F680\"\nstatus: ready\ntags: [a, b]\n---\n"
                                              "Line \"quoted\"\n\tand a tab\n";
  std::ofstream(root / "projects" / "p.md") << "---\ntitle: P\nstatus: planning\n---\n";
  std::ofstream(root / "areas" / "a.md") << "---\ntitle: A\nstatus: active\n---\nAbout A\n";
  json payload = {{"tasksDir", (root / "tasks").string()},
                  {"projectsDir", (root / "projects").string()},
                  {"areasDir", (root / "areas").string()}};
  ASSERT_TRUE(call("init_vault", Payload(payload))->ok);
  const vault::VaultManager& manager = *services_->vault_manager;
  // What the lists' encoder gives for a copy of the list, in ASCII only: the answer's bytes.
  const auto encoded = [](const auto& list) {
    // An indent of -1 writes everything on one line, and `ordered_json` keeps the keys in the
    // order they were added instead of sorting them.
    return nlohmann::ordered_json(list).dump(-1, ' ', /*ensure_ascii=*/true);
  };
  const std::vector<std::pair<std::string, std::string>> lists = {
      {"list_tasks", encoded(*vault::list_tasks(manager))},
      {"list_projects", encoded(*vault::list_projects(manager))},
      {"list_areas", encoded(*vault::list_areas(manager))},
  };
  // Each list is asked for twice: the plain responder must get the bare JSON, the framing one the
  // same bytes right after its frame's start.
  for (const auto& [command, expected] : lists) {
    EXPECT_EQ(call(command, "{}")->text, expected) << command;
    auto framed = std::make_shared<Answer>();
    ASSERT_TRUE(dispatcher_->invoke_handler(Request{command, Payload(json::object()), "main",
                                                    std::make_shared<FramingResponder>(framed)}));
    EXPECT_TRUE(framed->ok);
    EXPECT_EQ(framed->count, 1);
    EXPECT_EQ(framed->text, "<frame>" + expected) << command;
  }
  EXPECT_EQ(json::parse(lists[0].second).size(), 2u);
  // The raw string means literal backslashes: the answer holds the escapes themselves, with the
  // rocket as a surrogate pair, and not the characters.
  EXPECT_NE(lists[0].second.find(R"(\u00fcber \u6771\u4eac \ud83d\ude80)"), std::string::npos);

  // A text that is not valid UTF-8 is refused with the encoder's own message, framed or not.
  services_->vault_manager->write_state([](vault::VaultState& state) {
    // A copy of a valid task with its own id and path goes in as a further entry, so the bad title
    // is the one thing wrong with the list. It is put straight into the cache, with no file behind
    // it.
    vault::Task task = *state.cache.tasks.begin();
    task.id = "bad";
    task.path = "/nowhere/bad.md";
    task.title = "bad \xff byte";
    vault::insert_task(state.cache, std::move(task));
  });
  std::string encoder_error;
  try {
    (void)nlohmann::ordered_json(*vault::list_tasks(manager)).dump();
  } catch (const std::exception& e) {
    // The message is dumped as a JSON string, since that is the form in which `FakeResponder`
    // records a rejection.
    encoder_error = json(e.what()).dump();
  }
  // Stops the test if the encoder did not throw, as the comparisons below would then prove
  // nothing.
  ASSERT_FALSE(encoder_error.empty());
  auto plain = call("list_tasks", "{}");
  EXPECT_FALSE(plain->ok);
  EXPECT_EQ(plain->text, encoder_error);
  auto framed = std::make_shared<Answer>();
  dispatcher_->invoke_handler(Request{"list_tasks", Payload(json::object()), "main",
                                      std::make_shared<FramingResponder>(framed)});
  EXPECT_FALSE(framed->ok);
  // The encoder fails when the frame may already have been started. The responder must still get a
  // single answer, a rejection without the frame's text.
  EXPECT_EQ(framed->count, 1);
  EXPECT_EQ(framed->text, encoder_error);
}

TEST_F(DispatcherTest, InjectsNamesWhatACommandIsGiven) {
  EXPECT_TRUE(dispatcher_->injects("list_tasks", Injected::vault_manager));
  EXPECT_TRUE(dispatcher_->injects("init_vault", Injected::vault_manager));
  EXPECT_FALSE(dispatcher_->injects("list_tasks", Injected::quick_pane));
  EXPECT_FALSE(dispatcher_->injects("load_preferences", Injected::vault_manager));
  // An unknown command is answered with false, not with an error.
  EXPECT_FALSE(dispatcher_->injects("no_such_command", Injected::vault_manager));
}

TEST_F(DispatcherTest, AnswersOfTheBuiltInCommands) {
  EXPECT_EQ(call("is_dev_mode", "{}")->text, "false");
  EXPECT_EQ(call("get_dummy_vault_paths", "{}")->text,
            R"({"tasksDir":"","areasDir":"","projectsDir":""})");
  EXPECT_EQ(call("get_default_quick_pane_shortcut", "{}")->text, R"("CommandOrControl+Shift+.")");
  EXPECT_EQ(call("is_vault_configured", "{}")->text, "false");
}

TEST_F(DispatcherTest, AsyncCommandsDecodeInTheirTaskAndMayAnswerOutOfOrder) {
  // The `data` key is missing, but the call does not report it: the arguments are decoded when the
  // task runs, so the error arrives from there.
  auto missing = call("save_emergency_data", R"({"filename": "crash-1"})");
  EXPECT_EQ(missing->count, 0) << "async commands answer from their task, not in the call";
  // `data` is present and null, which is a value to save and not a missing argument.
  auto saved = call("save_emergency_data", R"({"filename": "crash-2", "data": null})");
  ASSERT_EQ(queued_.size(), 2u);

  // Run the second task first: its answer arrives before the first one's.
  queued_.back()();
  EXPECT_EQ(saved->count, 1);
  EXPECT_TRUE(saved->ok) << saved->text;
  EXPECT_EQ(missing->count, 0);
  queued_.front()();
  EXPECT_EQ(missing->count, 1);
  EXPECT_EQ(
      missing->text,
      R"("invalid args `data` for command `save_emergency_data`: command save_emergency_data missing required key data")");

  auto loaded = call("load_emergency_data", R"({"filename": "crash-2"})");
  // The two earlier tasks are still in the queue, so the load is the last one.
  queued_.back()();
  EXPECT_EQ(loaded->text, "null") << "null is a value that round-trips";
  auto absent = call("load_emergency_data", R"({"filename": "nope"})");
  queued_.back()();
  EXPECT_EQ(absent->text, R"({"type":"FileNotFound"})");
}

TEST_F(DispatcherTest, TaskUpdatesWriteWhereTheServicesPutWritesAndAnswerFromThere) {
  auto root = make_vault();
  json init = {{"tasksDir", (root / "tasks").string()},
               {"projectsDir", (root / "projects").string()},
               {"areasDir", (root / "areas").string()}};
  ASSERT_TRUE(call("init_vault", Payload(init))->ok);
  const std::string id = json::parse(call("list_tasks", "{}")->text)[0]["id"];
  // Sends null for every field but the id and the body, and the expectations below look at the
  // body alone.
  const auto update = [&](const std::string& body) {
    return call("update_task", Payload(json{{"update",
                                             {{"id", id},
                                              {"title", nullptr},
                                              {"status", nullptr},
                                              {"project", nullptr},
                                              {"area", nullptr},
                                              {"scheduled", nullptr},
                                              {"due", nullptr},
                                              {"deferUntil", nullptr},
                                              {"body", body}}}}));
  };
  // Reads the file from disk at each call, so it shows what was written so far and not what the
  // cache holds.
  const auto file = [&] {
    std::ifstream in(root / "tasks" / "one.md");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };

  std::deque<std::function<void()>> writes;
  // A queue apart from `queued_`: the command itself is synchronous, and just its write is handed
  // over to be run later.
  services_->write_vault = [&](std::function<void()> write) { writes.push_back(std::move(write)); };
  auto first = update("First");
  auto second = update("Second");
  EXPECT_EQ(first->count, 0) << "the write and its answer wait for the place writes run";
  EXPECT_EQ(file().find("First"), std::string::npos);
  ASSERT_EQ(writes.size(), 2u);
  writes.front()();
  EXPECT_TRUE(first->ok) << first->text;
  // The second update is already waiting when the first is answered, yet the answer carries the
  // first one's body: it is made in the write itself.
  EXPECT_EQ(json::parse(first->text)["body"], "First");
  EXPECT_NE(file().find("First"), std::string::npos);
  writes.back()();
  EXPECT_EQ(json::parse(second->text)["body"], "Second");
  // The second write finds the file as the first left it and puts its own body in place.
  EXPECT_NE(file().find("Second\n"), std::string::npos);

  // Without a place for writes the update writes and answers in the call.
  services_->write_vault = nullptr;
  auto inline_update = update("Third");
  EXPECT_EQ(inline_update->count, 1);
  EXPECT_EQ(json::parse(inline_update->text)["body"], "Third");
}

TEST_F(DispatcherTest, MissingVaultStateIsReportedByName) {
  // Takes the manager out of the services the dispatcher already holds, so the command is found
  // but what it needs injected is not there.
  services_->vault_manager.reset();
  auto answer = call("list_tasks", "{}");
  EXPECT_FALSE(answer->ok);
  // The message must name the injected key as well as the command, so that a service left out at
  // start-up can be traced.
  EXPECT_NE(answer->text.find("`vaultManager`"), std::string::npos);
  EXPECT_NE(answer->text.find("`list_tasks`"), std::string::npos);
}

TEST_F(DispatcherTest, EveryTableCommandHasAHandler) {
  auto handlers = command_handlers();
  // Together with the lookups below, equal counts also rule out a handler under a name that the
  // table does not describe, as long as the table's names are unique.
  EXPECT_EQ(handlers.size(), command_descriptions().size());
  for (const auto& desc : command_descriptions())
    EXPECT_TRUE(handlers.contains(desc.name)) << desc.name;
}

}  // namespace
}  // namespace quorla::bindings
