// Command requests as a page sends them: the shell's message decoding, then the dispatcher and
// the handlers of the 32 commands, against a fixture vault in a temporary directory that every
// input starts from as it was. Every request the dispatcher takes is answered exactly once, with
// JSON or an error value; every other one stays unanswered; nothing throws, crashes, hangs,
// leaks or changes a file outside that directory (the kernel refuses such a change, and a
// refusal in any answer stops the run).
//
// Input: one flag byte (bit 0: the vault is initialised before the first request), then up to
// 64 requests, one per line: a byte choosing the command (the 32 names, then names that match
// none), then the arguments: the JSON text of the argument object (nothing: no "args" key), or
// "=" and the values of the command's arguments in their order, separated by 0x1F, each JSON
// text or else taken as a text. Before a line is sent, "$V" becomes the vault's directory and
// "$T<d>", "$P<d>", "$A<d>" the id of the d-th cached task, project or area (in path order),
// so that inputs can reach what exists.
#include <dirent.h>
#include <fcntl.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <tbb/global_control.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "fuzz/dispatcher/write_sandbox.h"
#include "platform/extensions/global_shortcut/accelerator.h"
#include "platform/shell/ipc.h"
#include "src/bindings/dispatcher.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace quorla;

constexpr std::size_t kMaxRequests = 64;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "fuzz_dispatcher: %s\n", why.c_str());
  std::abort();
}

// The temporary directory: vault/{tasks,projects,areas}, home, data and trash.
struct Sandbox {
  fs::path root;
  fs::path vault() const { return root / "vault"; }
  fs::path home() const { return root / "home"; }
  fs::path data() const { return root / "data"; }
  fs::path trash() const { return root / "trash"; }
};

Sandbox& sandbox() {
  static Sandbox instance;
  return instance;
}

// Entities of every kind, with the shapes a user's vault has: CRLF line ends, unknown keys
// with nested values, tags, anchors and comments, a file that does not parse, a non-Markdown
// file, a body with a later "---" line, names beyond ASCII and one that is not UTF-8; and a
// recovery document that is not JSON.
struct FixtureFile {
  const char* path;
  const char* text;
};
constexpr FixtureFile kFixture[] = {
    {"tasks/buy-milk.md",
     "---\ntitle: Buy milk\nstatus: ready\ncreated-at: 2024-01-15T10:30:00Z\n"
     "updated-at: 2024-01-15T10:30:00Z\nprojects:\n- '[[Groceries]]'\narea: '[[Home]]'\n"
     "due: 2024-01-20\n---\n\nWhole milk.\n\n---\nnot front matter\n"},
    {"tasks/windows.md",
     "---\r\ntitle: \"Line\\tends\"\r\nstatus: in-progress\r\nscheduled: 2024-02-01\r\n---\r\n"
     "first  \r\nsecond\r\n"},
    {"tasks/done.md", "---\ntitle: Filed\nstatus: done\ncompleted-at: 2024-01-01T00:00:00Z\n---\n"},
    {"tasks/kept.md",
     "---\n# a comment\ntitle: 'Kept: keys'\nstatus: {blocked: }\nextra: &a [1, 2.5, true, null]\n"
     "again: *a\nnested:\n  deep: {x: [y, z]}\ntagged: !custom value\nwhen: 0x1F\n---\nBody\n"},
    {"tasks/broken.md", "---\ntitle: [unclosed\nstatus: inbox\n---\n"},
    {"tasks/notes.txt", "not a task\n"},
    {"projects/groceries.md",
     "---\ntitle: Groceries\nstatus: planning\narea: '[[Home]]'\nblocked-by:\n- '[[Bank]]'\n"
     "description: Weekly shop\n---\nList\n"},
    {"projects/bank.md", "---\ntitle: Bank\n---\n"},
    {"areas/home.md", "---\ntitle: Home\nstatus: active\ntype: personal\n---\n"},
    {"areas/work.md", "---\ntitle: Work\nstatus: archived\ndescription: |\n  Two\n  lines\n---\n"},
    {"tasks/caf\xe9 au lait.md", "---\ntitle: Not UTF-8 named\nstatus: inbox\n---\n"},
    {"tasks/über — nächstes.md", "---\ntitle: \"Über \\u2028 nächstes\"\nstatus: icebox\n---\n📝\n"},
    {"../data/app.quorla.desktop/recovery/draft.json", "{\"text\": \"saved\"}"},
    {"../data/app.quorla.desktop/recovery/broken.json", "{\"text\": \"\xff"},
    {"../data/app.quorla.desktop/preferences.json", "{\"theme\": \"dark\", \"language\": null}"},
    {"../home/.quorla.json", "{\"tasksDir\": \"~/tasks\", \"ignore\": [\"*.tmp\"]}"},
};

constexpr const char* kVaultDirectories[] = {"tasks", "projects", "areas"};

// The fixture as it was last written, and how to put back what an input changed. The
// kernel's change notes on every fixture directory say which directories an input touched:
// only those are listed, what an input made there goes, and only a fixture file there that is
// not the one written last (another inode, size, mode or time) is written again. An input that
// touched nothing costs one read of the notes. When the notes cannot tell (a fixture directory
// itself removed or moved, or more notes than the kernel keeps), every tree is put back and
// watched anew. The vault's three directories stay: a vault initialised before watches them.
class Fixture {
 public:
  ~Fixture() {
    if (notes_ >= 0)
      ::close(notes_);
  }

  void restore() {
    if (directories_.empty())
      describe();
    bool whole = notes_ < 0;
    std::vector<bool> touched(directories_.size(), false);
    if (!whole)
      whole = !read_notes(touched);
    if (whole) {
      restore_all();
      return;
    }
    bool any = false;
    for (std::size_t i = 0; i < directories_.size(); ++i) {
      if (!touched[i])
        continue;
      any = true;
      remove_strangers(directories_[i].native(), false);
      for (Written& file : files_) {
        if (file.directory == i)
          put_back(file);
      }
    }
    // The notes of what was just put back.
    if (any && !read_notes(touched))
      restore_all();
  }

 private:
  struct Written {
    fs::path path;
    const char* text;
    std::size_t directory;  // index in directories_
    struct stat last;
  };

  void describe() {
    const Sandbox& box = sandbox();
    for (const fs::path& dir : {box.vault(), box.home(), box.data(), box.trash()})
      directories_.push_back(dir);
    for (const char* dir : kVaultDirectories)
      directories_.push_back(box.vault() / dir);
    for (const FixtureFile& file : kFixture) {
      fs::path path = (box.vault() / file.path).lexically_normal();
      for (fs::path dir = path.parent_path();
           dir != box.root && std::ranges::find(directories_, dir) == directories_.end();
           dir = dir.parent_path())
        directories_.push_back(dir);
      auto dir = std::ranges::find(directories_, path.parent_path());
      files_.push_back({path, file.text, static_cast<std::size_t>(dir - directories_.begin()), {}});
    }
    for (const fs::path& dir : directories_)
      directory_names_.insert(dir.native());
    for (const Written& file : files_)
      file_names_.insert(file.path.native());
  }

  // Every tree listed and every fixture file looked at, then watched from now on.
  void restore_all() {
    const Sandbox& box = sandbox();
    if (notes_ >= 0)
      ::close(notes_);
    notes_ = -1;
    for (const fs::path& dir : {box.vault(), box.home(), box.data(), box.trash()})
      remove_strangers(dir.native(), true);
    for (const fs::path& dir : directories_)
      fs::create_directories(dir);
    for (Written& file : files_)
      put_back(file);
    notes_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notes_ < 0)
      fail("cannot watch the fixture");
    watches_.clear();
    for (const fs::path& dir : directories_) {
      int watch = ::inotify_add_watch(notes_, dir.c_str(), kNoted);
      if (watch < 0)
        fail("cannot watch the fixture directory " + dir.string());
      watches_.push_back(watch);
    }
  }

  void put_back(Written& file) {
    struct stat now {};
    if (::lstat(file.path.c_str(), &now) == 0 && same(now, file.last))
      return;
    fs::remove_all(file.path);
    std::ofstream(file.path, std::ios::binary) << file.text;
    if (::lstat(file.path.c_str(), &file.last) != 0)
      fail("cannot write the fixture file " + file.path.string());
  }

  // Marks the directories that notes name; false when the notes cannot tell what changed.
  bool read_notes(std::vector<bool>& touched) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      ssize_t got = ::read(notes_, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR)
          continue;
        return errno == EAGAIN;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* note = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + note->len);
        if (note->mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF))
          return false;
        auto watch = std::ranges::find(watches_, note->wd);
        if (watch == watches_.end())
          return false;
        touched[static_cast<std::size_t>(watch - watches_.begin())] = true;
      }
    }
  }

  static bool same(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mode == b.st_mode && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
  }

  // Removes what the fixture does not hold under `dir`, descending into its own directories
  // when `inner_too`. Listed by name (paths compare slowly).
  void remove_strangers(const std::string& dir, bool inner_too) const {
    std::vector<std::string> strangers;
    std::vector<std::string> inner;
    if (DIR* listing = ::opendir(dir.c_str())) {
      while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name == "." || name == "..")
          continue;
        std::string path = dir + '/' + entry->d_name;
        if (entry->d_type == DT_DIR && directory_names_.contains(path))
          inner.push_back(std::move(path));
        else if (entry->d_type != DT_REG || !file_names_.contains(path))
          strangers.push_back(std::move(path));
      }
      ::closedir(listing);
    }
    for (const std::string& path : strangers)
      fs::remove_all(path);
    if (inner_too) {
      for (const std::string& path : inner)
        remove_strangers(path, true);
    }
  }

  // Whatever makes, removes, renames or changes an entry, or the watched directory itself.
  static constexpr std::uint32_t kNoted = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                          IN_DONT_FOLLOW | IN_ONLYDIR;

  std::vector<fs::path> directories_;
  std::vector<Written> files_;
  std::unordered_set<std::string> directory_names_;
  std::unordered_set<std::string> file_names_;
  int notes_ = -1;
  std::vector<int> watches_;  // of directories_, in its order
};

// Inside the vault's directory once "." and ".." are resolved (nothing there is a link).
bool inside_vault(const std::string& directory) {
  fs::path path = fs::path(directory).lexically_normal();
  if (!path.is_absolute())
    return false;
  const fs::path vault = sandbox().vault();
  return std::ranges::mismatch(vault, path).in1 == vault.end();
}

// What the system says when the confinement refuses a change.
constexpr std::string_view kRefused = "Permission denied";

// Whether a text of the value, a key or a string, holds the refusal's words.
bool mentions_refusal(const json& value) {
  switch (value.type()) {
    case json::value_t::string:
      return value.get_ref<const std::string&>().find(kRefused) != std::string::npos;
    case json::value_t::object:
      for (const auto& [key, inner] : value.items()) {
        if (key.find(kRefused) != std::string::npos || mentions_refusal(inner))
          return true;
      }
      return false;
    case json::value_t::array:
      return std::ranges::any_of(value, [](const json& inner) { return mentions_refusal(inner); });
    default:
      return false;
  }
}

// The shell's answer channel, checked: one answer, JSON text or a JSON error value.
struct Answers {
  int count = 0;
  // False once the input itself has sent the refusal's words, which answers may echo.
  bool refusal_means_escape = true;
};

class CheckedResponder : public bindings::Responder {
 public:
  explicit CheckedResponder(std::shared_ptr<Answers> answers) : answers_(std::move(answers)) {}
  void resolve(std::string json_text) override {
    if (!json::accept(json_text))
      fail("an answer is not JSON: " + json_text);
    record(json_text);
  }
  void reject(json error) override {
    if (error.is_object()) {
      auto type = error.find("type");
      if (type == error.end() || !type->is_string())
        fail("a typed error has no type: " + error.dump());
    } else if (!error.is_string()) {
      fail("an error is neither a text nor a typed error: " + error.dump());
    }
    // An error the page could not decode stops the run too: strict encoding refuses exactly
    // the texts and keys that are not UTF-8, so those are looked at instead of encoding it all.
    if (!encodes(error))
      fail("an error cannot be encoded: " +
           error.dump(-1, ' ', false, json::error_handler_t::replace));
    ++answers_->count;
    // A change outside the sandbox, refused by the kernel, surfaces as this system error.
    if (answers_->refusal_means_escape && mentions_refusal(error))
      fail("a command tried to change a file outside its directory: " +
           error.dump(-1, ' ', false, json::error_handler_t::replace));
  }

 private:
  void record(std::string_view text) {
    // A change outside the sandbox, refused by the kernel, surfaces as this system error.
    if (answers_->refusal_means_escape && text.find(kRefused) != std::string_view::npos)
      fail("a command tried to change a file outside its directory: " + std::string(text));
    ++answers_->count;
  }

  static bool encodes(const json& value) {
    switch (value.type()) {
      case json::value_t::string:
        return base::is_valid_utf8(value.get_ref<const std::string&>());
      case json::value_t::object:
        for (const auto& [key, inner] : value.items()) {
          if (!base::is_valid_utf8(key) || !encodes(inner))
            return false;
        }
        return true;
      case json::value_t::array:
        return std::ranges::all_of(value, [](const json& inner) { return encodes(inner); });
      default:
        return true;
    }
  }

  std::shared_ptr<Answers> answers_;
};

class CountingSink : public vault::EventSink {
 public:
  std::expected<void, std::string> emit(std::string_view, const json& payload) override {
    if (!payload.is_null())
      fail("vault-changed carries a payload");
    events_.fetch_add(1);
    return {};
  }

 private:
  std::atomic<int> events_{0};
};

class AnsweringOpener : public commands::Opener {
 public:
  void open_path(const std::string& path, Done done) override {
    if (!fs::is_directory(path))
      fail("the opener was asked to open what is not a directory: " + path);
    done({});
  }
};

class SilentNotifier : public commands::Notifier {
 public:
  void show(const std::string&, const std::optional<std::string>&) override {}
};

// Moves files into the sandbox's trash folder, as the desktop's Trash would move them away.
class SandboxTrash : public vault::Trash {
 public:
  std::expected<void, std::string> move_to_trash(const std::string& path) override {
    std::error_code error;
    fs::rename(path, sandbox().trash() / std::to_string(++moved_), error);
    if (error)
      return std::unexpected(path + ": " + error.message());
    return {};
  }

 private:
  int moved_ = 0;
};

class FakePanel : public commands::Panel {
 public:
  bool is_visible() const override { return visible_; }
  void show_and_make_key() override { visible_ = true; }
  void resign_key() override {}
  void hide() override { visible_ = false; }
  void set_floating(bool) override {}
  void set_hides_on_deactivate(bool) override {}
  void set_becomes_key_only_if_needed(bool) override {}

 private:
  bool visible_ = false;
};

// One monitor and the quick pane already built, as after start-up; shortcuts are parsed by the
// real accelerator parser.
class FakeQuickPaneHost : public commands::QuickPaneHost {
 public:
  std::expected<std::pair<double, double>, std::string> cursor_position() override {
    return std::pair{640.0, 400.0};
  }
  std::expected<std::optional<commands::Monitor>, std::string> monitor_from_point(double,
                                                                                  double) override {
    return kMonitor;
  }
  std::optional<commands::Monitor> primary_monitor() override { return kMonitor; }
  bool has_window(std::string_view label) override { return label == commands::kQuickPaneLabel; }
  std::expected<void, std::string> set_window_position(std::string_view,
                                                       commands::PhysicalPosition) override {
    return {};
  }
  std::expected<std::shared_ptr<commands::Panel>, std::string> build_panel(
      const commands::PanelOptions&) override {
    panel_ = std::make_shared<FakePanel>();
    return panel_;
  }
  std::shared_ptr<commands::Panel> find_panel(std::string_view label) override {
    return label == commands::kQuickPaneLabel ? panel_ : nullptr;
  }
  std::expected<void, std::string> parse_shortcut(std::string_view accelerator) override {
    auto parsed = ext::global_shortcut::parse_accelerator(accelerator);
    if (!parsed)
      return std::unexpected(parsed.error());
    return {};
  }
  std::expected<void, std::string> register_shortcut(std::string_view,
                                                     commands::ShortcutHandler) override {
    return {};
  }
  std::expected<void, std::string> unregister_shortcut(std::string_view) override { return {}; }
  void unregister_all_shortcuts() override {}

 private:
  static constexpr commands::Monitor kMonitor{0, 0, 2560, 1440, 2.0};
  std::shared_ptr<commands::Panel> panel_ = std::make_shared<FakePanel>();
};

// What the first byte of a request chooses: a command of the table, then near misses; with the
// request's text up to its arguments and the keys of its arguments, written once.
struct CommandChoice {
  std::string name;
  std::string message_start;
  std::vector<std::string> keys;  // each as JSON text and a colon
};

CommandChoice command_choice(std::string name, const bindings::CommandDesc* desc) {
  CommandChoice choice{name, "{\"cmd\":" + json(name).dump() + ",\"page\":\"fuzz-page-1\"", {}};
  for (std::size_t i = 0; desc && i < desc->args.size(); ++i)
    choice.keys.push_back(json(desc->args[i].key).dump() + ':');
  return choice;
}

const std::vector<CommandChoice>& command_choices() {
  static const std::vector<CommandChoice> choices = [] {
    std::vector<CommandChoice> all;
    for (const auto& desc : bindings::command_descriptions())
      all.push_back(command_choice(desc.name, &desc));
    for (const char* miss : {"", "List_tasks", "list_tasks ", "greet\n", "init", "unknown"})
      all.push_back(command_choice(miss, nullptr));
    return all;
  }();
  return choices;
}

const CommandChoice& command_named(std::string_view name) {
  const auto& choices = command_choices();
  return *std::ranges::find(choices, name, &CommandChoice::name);
}

// The ids of the cached entities of each kind in path order, taken from the cache when a
// placeholder first asks and kept until a request may have changed the cache.
class CachedIds {
 public:
  void forget() { known_ = false; }

  std::optional<std::string> nth(const vault::VaultManager& manager, char kind, unsigned digit) {
    if (!known_) {
      manager.read_state([&](const vault::VaultState& state) {
        in_path_order(state.cache.task_paths, tasks_);
        in_path_order(state.cache.project_paths, projects_);
        in_path_order(state.cache.area_paths, areas_);
      });
      known_ = true;
    }
    const std::vector<std::string>& ids = kind == 'T' ? tasks_ : kind == 'P' ? projects_ : areas_;
    if (ids.empty())
      return std::nullopt;
    return ids[digit % ids.size()];
  }

 private:
  static void in_path_order(const std::unordered_map<std::string, std::string>& paths,
                            std::vector<std::string>& ids) {
    std::vector<const std::pair<const std::string, std::string>*> sorted;
    sorted.reserve(paths.size());
    for (const auto& entry : paths)
      sorted.push_back(&entry);
    std::ranges::sort(sorted, {}, [](const auto* entry) { return entry->first; });
    ids.clear();
    for (const auto* entry : sorted)
      ids.push_back(entry->second);
  }

  bool known_ = false;
  std::vector<std::string> tasks_;
  std::vector<std::string> projects_;
  std::vector<std::string> areas_;
};

std::string expand_placeholders(std::string_view text, const vault::VaultManager& manager,
                                CachedIds& ids) {
  std::string out;
  if (text.find('$') == std::string_view::npos)
    return std::string(text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (text[i] != '$' || next == '\0') {
      out += text[i];
      continue;
    }
    if (next == 'V') {
      out += sandbox().vault().native();
      ++i;
      continue;
    }
    char digit = i + 2 < text.size() ? text[i + 2] : '\0';
    std::optional<std::string> id;
    if (digit >= '0' && digit <= '9' && (next == 'T' || next == 'P' || next == 'A'))
      id = ids.nth(manager, next, static_cast<unsigned>(digit - '0'));
    if (!id) {
      out += text[i];
      continue;
    }
    out += *id;
    i += 2;
  }
  return out;
}

// False for a text that JSON refuses at its first character (lines hold no line feed).
bool may_be_json(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return false;
  char c = text[first];
  return c == '{' || c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' ||
         c == 'f' || c == 'n';
}

// The text as a JSON string, as the encoder writes it (characters beyond ASCII as they are).
// Bytes that are not UTF-8 reach the page interface as U+FFFD, as from any page.
void append_text(std::string& out, std::string_view text) {
  bool verbatim = std::ranges::none_of(
                      text, [](unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }) &&
                  base::is_valid_utf8(text);
  if (!verbatim) {
    out += json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

// The argument object of "=v1<0x1F>v2...": the values under the command's keys in order, each
// value's own text when it is JSON.
std::string keyed_arguments(const CommandChoice& command, std::string_view values) {
  std::string object = "{";
  for (std::size_t i = 0; i < command.keys.size(); ++i) {
    std::size_t end = values.find('\x1f');
    std::string_view text = values.substr(0, end);
    if (i > 0)
      object += ',';
    object += command.keys[i];
    if (may_be_json(text) && json::accept(text))
      object += text;
    else
      append_text(object, text);
    if (end == std::string_view::npos)
      break;
    values.remove_prefix(end + 1);
  }
  object += '}';
  return object;
}

std::string message_text(const CommandChoice& command, std::string_view args) {
  std::string text;
  text.reserve(command.message_start.size() + args.size() + 9);
  text += command.message_start;
  if (!args.empty()) {
    text += ",\"args\":";
    text += args;
  }
  text += '}';
  return text;
}

// An init_vault whose directories leave the sandbox is not sent: the vault is where the user
// points it, and the fuzzer points it only at its own directory.
bool stays_in_sandbox(const shell::Message& message) {
  if (message.cmd != "init_vault")
    return true;
  for (const char* key : {"tasksDir", "projectsDir", "areasDir"}) {
    auto value = message.args.find(key);
    if (value != message.args.end() && value->is_string() &&
        !inside_vault(value->get<std::string>()))
      return false;
  }
  return true;
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// The commands that may change the vault's cache.
constexpr std::string_view kChangingTheCache[] = {"refresh_vault",  "create_task",
                                                  "create_project", "update_task",
                                                  "update_project", "delete_task"};

// The dispatcher and its services live for the whole run; each input gets a vault state of its
// own. Starting a vault's watcher and closing it takes the kernel some milliseconds, so the
// fixture vault, once initialised, is handed to every later input that asks for it: once an
// input may have changed its cache, the cache of its first scan is put back after the files
// are, and it is dropped once an input has initialised it with another configuration.
class Harness {
 public:
  Harness() {
    services_ = std::make_shared<bindings::Services>();
    services_->events = std::make_shared<CountingSink>();
    services_->environment.home = sandbox().home().string();
    services_->environment.xdg_data_home = sandbox().data().string();
    services_->environment.account_home = sandbox().home().string();
    services_->opener = std::make_shared<AnsweringOpener>();
    services_->notifier = std::make_shared<SilentNotifier>();
    // The task runtime: tasks wait until the request that started them has returned.
    services_->spawn = [this](std::function<void()> task) { queued_.push_back(std::move(task)); };
    dispatcher_ = std::make_unique<bindings::Dispatcher>(services_);
  }

  ~Harness() {
    services_->vault_manager.reset();
    initialised_vault_.reset();
    {
      std::lock_guard lock(retiring_mutex_);
      retiring_stop_ = true;
    }
    retiring_wake_.notify_one();
    if (retirer_.joinable())
      retirer_.join();
  }

  void begin(bool initialised) {
    fixture_.restore();
    ids_.forget();
    fixture_cache_ = false;
    services_->trash = std::make_shared<SandboxTrash>();
    services_->quick_pane = std::make_shared<FakeQuickPaneHost>();
    // The accepted shortcut is process-wide; every input starts without one.
    {
      auto& shortcut = commands::current_quick_pane_shortcut();
      std::lock_guard lock(shortcut.mutex);
      shortcut.accelerator.reset();
    }
    if (initialised && initialised_vault_) {
      // The files are the fixture's again, so its scan is what a new scan would give.
      if (stale_)
        initialised_vault_->write_state([&](vault::VaultState& state) { state.cache = scanned_; });
      stale_ = false;
      services_->vault_manager = initialised_vault_;
      fixture_cache_ = true;
      return;
    }
    services_->vault_manager = std::make_shared<vault::VaultManager>();
    if (!initialised)
      return;
    const std::string vault = sandbox().vault().string();
    json args = {{"tasksDir", vault + "/tasks"},
                 {"projectsDir", vault + "/projects"},
                 {"areasDir", vault + "/areas"},
                 {"ignore", {"notes.*"}}};
    send(command_named("init_vault"), args.dump());
    if (!vault::is_vault_configured(*services_->vault_manager))
      fail("the fixture vault does not initialise");
    initialised_vault_ = services_->vault_manager;
    std::tie(fixture_config_, scanned_) =
        initialised_vault_->read_state([](const vault::VaultState& state) {
          return std::pair{*state.config, state.cache};
        });
    reinitialised_ = false;
  }

  void end() {
    if (services_->vault_manager == initialised_vault_) {
      // Initialised anew with the fixture's own configuration, it is the fixture vault still.
      bool same_vault = !reinitialised_ || initialised_vault_->read_state([&](const auto& state) {
        return state.config == fixture_config_;
      });
      if (same_vault)
        stale_ = stale_ || cache_changed_ || reinitialised_;
      else
        retire(std::move(initialised_vault_));
    }
    reinitialised_ = false;
    cache_changed_ = false;
    echoed_refusal_ = false;
    retire(std::move(services_->vault_manager));
  }

  void send(const CommandChoice& command, std::string_view args) {
    std::string expanded =
        expand_placeholders(args, manager(), fixture_cache_ ? fixture_ids_ : ids_);
    if (expanded.starts_with('='))
      expanded = keyed_arguments(command, std::string_view(expanded).substr(1));
    auto message = shell::parse_message(message_text(command, expanded));
    if (!message) {
      if (message.error().empty())
        fail("the shell refused a request without a reason");
      return;
    }
    if (!stays_in_sandbox(*message) || message->cmd.starts_with("plugin:"))
      return;
    reinitialised_ = reinitialised_ || message->cmd == "init_vault";
    bool changes_cache = message->cmd == "init_vault" || is_one_of(message->cmd, kChangingTheCache);
    cache_changed_ = cache_changed_ || changes_cache;
    // Texts the input sent come back in later answers too (titles, saved documents).
    echoed_refusal_ = echoed_refusal_ || mentions_refusal(message->args);
    auto answers = std::make_shared<Answers>();
    answers->refusal_means_escape = !echoed_refusal_;
    bool handled = dispatcher_->invoke_handler(
        bindings::Request{message->cmd, bindings::Payload(std::move(message->args)), "main",
                          std::make_shared<CheckedResponder>(answers)});
    while (!queued_.empty()) {
      auto task = std::move(queued_.front());
      queued_.erase(queued_.begin());
      task();
    }
    if (changes_cache) {
      ids_.forget();
      fixture_cache_ = false;
    }
    int expected = handled ? 1 : 0;
    if (answers->count != expected)
      fail("request " + message->cmd + " got " + std::to_string(answers->count) + " answers");
  }

 private:
  const vault::VaultManager& manager() const { return *services_->vault_manager; }

  // A vault's watcher takes the kernel some milliseconds to close: managers that have one are
  // dropped on a thread of their own while the next inputs run; one never initialised has none
  // and goes at once.
  void retire(std::shared_ptr<vault::VaultManager> manager) {
    if (!manager || manager.use_count() > 1)
      return;
    if (!vault::is_vault_configured(*manager)) {
      manager.reset();
      return;
    }
    {
      std::lock_guard lock(retiring_mutex_);
      retiring_.push_back(std::move(manager));
      if (!retirer_.joinable())
        retirer_ = std::thread([this] { retire_loop(); });
    }
    retiring_wake_.notify_one();
  }

  void retire_loop() {
    std::unique_lock lock(retiring_mutex_);
    for (;;) {
      retiring_wake_.wait(lock, [this] { return retiring_stop_ || !retiring_.empty(); });
      if (retiring_.empty())
        return;
      auto batch = std::move(retiring_);
      retiring_.clear();
      lock.unlock();
      batch.clear();
      lock.lock();
    }
  }

  std::shared_ptr<bindings::Services> services_;
  std::unique_ptr<bindings::Dispatcher> dispatcher_;
  std::vector<std::function<void()>> queued_;
  std::shared_ptr<vault::VaultManager> initialised_vault_;
  vault::VaultConfig fixture_config_;
  vault::VaultCache scanned_;
  Fixture fixture_;
  CachedIds ids_;
  // While the vault holds the cache of the fixture's first scan, its ids are read once per run.
  bool fixture_cache_ = false;
  CachedIds fixture_ids_;
  std::mutex retiring_mutex_;
  std::condition_variable retiring_wake_;
  std::vector<std::shared_ptr<vault::VaultManager>> retiring_;
  bool retiring_stop_ = false;
  std::thread retirer_;
  bool reinitialised_ = false;
  bool cache_changed_ = false;
  bool stale_ = false;
  bool echoed_refusal_ = false;
};

// Removes the directory once this process has ended, however it ends: the confinement forbids
// the process itself to remove it, and a crash skips the exit handlers. Called while the
// process has one thread.
void remove_when_done(const fs::path& root) {
  int ends[2];
  if (::pipe(ends) != 0)
    fail("cannot make a pipe");
  pid_t child = ::fork();
  if (child < 0)
    fail("cannot fork");
  if (child == 0) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
      std::signal(signal, SIG_IGN);
    int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2})
      ::dup2(null, fd);
    ::close(ends[1]);
    char byte;
    // Returns once every copy of the write end is closed: when the fuzzer has exited.
    while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    ::_exit(0);
  }
  ::close(ends[0]);
  ::fcntl(ends[1], F_SETFD, FD_CLOEXEC);
}

void set_up_sandbox(int argc, char** argv) {
  const char* shm = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
  std::string pattern = std::string(shm) + "/quorla-fuzz-dispatcher-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    fail("cannot make the temporary directory");
  sandbox().root = pattern;
  remove_when_done(sandbox().root);

  // Nothing that reads the environment may find the user's own directories.
  const Sandbox& box = sandbox();
  ::setenv("HOME", box.home().c_str(), 1);
  ::setenv("XDG_DATA_HOME", box.data().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (box.root / "config").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (box.root / "cache").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (box.root / "runtime").c_str(), 1);

  // The fuzzer itself writes crash inputs into its working directory (or the artifact prefix)
  // and new inputs into the corpus directories of its command line.
  std::vector<fs::path> writable = {box.root, fs::current_path()};
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with('-')) {
      writable.emplace_back(arg);
    } else if (arg.starts_with("-artifact_prefix=") || arg.starts_with("-exact_artifact_path=")) {
      fs::path prefix(arg.substr(arg.find('=') + 1));
      fs::path dir = prefix.has_parent_path() ? prefix.parent_path() : fs::path(".");
      if (fs::is_directory(dir))
        writable.push_back(dir);
    } else if (arg.starts_with("-merge=") || arg.starts_with("-fork=")) {
      // Its control files go to the temporary directory.
      writable.push_back(fs::temp_directory_path());
    }
  }
  std::erase_if(writable, [](const fs::path& dir) { return !fs::is_directory(dir); });
  auto confined = fuzz::confine_writes(writable, "/dev");
  if (!confined)
    fail("cannot confine writes: " + confined.error());
  if (*confined == fuzz::Confinement::unsupported) {
    std::fprintf(stderr,
                 "fuzz_dispatcher: no Landlock here; writes are kept in %s by the "
                 "configuration alone\n",
                 box.root.c_str());
    return;
  }
  // The confinement holds: a file beside the sandbox cannot be made.
  fs::path probe = box.root.parent_path() / (box.root.filename().string() + "-probe");
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0 || errno != EACCES) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
    }
    fail("the confinement lets a file be made outside the sandbox");
  }
}

}  // namespace

// A freed block waits in a 32 MB quarantine instead of 256 MB: one input allocates far less than
// that, so a use after free within an input is still caught, and the allocator touches a third
// fewer new pages. Free pages are kept instead of being handed back every few seconds: each
// hand-back flushed every core's address cache, dozens of times a second, while the process
// stays near 200 MB anyway. ASAN_OPTIONS given at run time still override these.
extern "C" const char* __asan_default_options() {
  return "quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  set_up_sandbox(*argc, *argv);
  // Scans run on the thread that asks: handing a dozen files to other threads and waiting for
  // them took longer than reading them, and the coverage of one thread is the input's own.
  static tbb::global_control one_thread(tbb::global_control::max_allowed_parallelism, 1);
  // Log lines are formatted and dropped.
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("fuzz", std::make_shared<spdlog::sinks::null_sink_mt>()));
  spdlog::set_level(spdlog::level::info);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  static Harness harness;
  harness.begin(data[0] & 1);
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto& choices = command_choices();
  for (std::size_t sent = 0; !rest.empty() && sent < kMaxRequests; ++sent) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty())
      continue;
    harness.send(choices[static_cast<unsigned char>(line[0]) % choices.size()], line.substr(1));
  }
  harness.end();
  return 0;
}
