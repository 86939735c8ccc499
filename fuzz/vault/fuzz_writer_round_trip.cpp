// The writer's round trip. Any title, body and optional field texts of a task, project or area,
// written with the writer's serialisation, read back through the entity file reader as the same
// values; and any front matter the writer can read comes back as the same mapping once it has
// written it again, in a layout that a second write keeps byte for byte. An update of a file
// changes only the keys it names (and "updated-at", "completed-at"), and keeps the body's bytes
// unless it replaces the body: a new body then reads back exactly as sent (any text the reader
// can give), and over an empty body it is written byte for byte. The same update made again
// changes no byte.
//
// The reader changes only the body, by design:
//   - CRLF line ends read back as LF (a carriage return not followed by a line feed stays);
//   - the line feeds at the start of the body are dropped (so are CRLF empty lines there);
//   - one final line end (LF or CRLF) is dropped.
// Titles and field values come back unchanged.
//
// Input: byte 0 chooses the form (modulo 5: task, project, area, an existing file, an update)
// and the status (the rest); byte 1 says which optional fields are given; then the texts,
// separated by 0xFF: title, body, then one text per given field. In a list field 0xFE separates
// the items and a text of 0xFE alone is the empty list. For an existing file the bytes after
// byte 0 are the whole file. For an update the texts after byte 0 are the file, the new body
// (0xFE alone: the body is kept), then keys and values in turn (0xFE alone: no value).
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "src/vault/reader.h"
#include "src/vault/writer.h"

namespace {

using namespace quorla::vault;

constexpr std::string_view kPath = "/vault/fuzz/entity.md";

[[noreturn]] void fail(const char* why, std::string_view text = {}) {
  std::fprintf(stderr, "fuzz_writer_round_trip: %s\n%.*s\n", why, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

std::string read_back_body(std::string_view body) {
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')
      continue;
    out += body[i];
  }
  out.erase(0, out.find_first_not_of('\n'));
  if (out.ends_with('\n'))
    out.pop_back();
  return out;
}

// The input's texts in order; past the last one every text is empty.
class Texts {
 public:
  explicit Texts(std::string_view rest) : rest_(rest) {}
  // A text of the front matter.
  std::string next() {
    std::string text = next_body();
    all_valid_ = all_valid_ && is_valid_utf8(text);
    return text;
  }
  // The body, which the writer does not look at.
  std::string next_body() {
    std::size_t end = rest_.find('\xff');
    std::string text(rest_.substr(0, end));
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    return text;
  }
  std::vector<std::string> next_list() {
    std::string text = next_body();
    std::vector<std::string> items;
    if (text == "\xfe")
      return items;
    std::string_view rest = text;
    for (;;) {
      std::size_t end = rest.find('\xfe');
      items.emplace_back(rest.substr(0, end));
      all_valid_ = all_valid_ && is_valid_utf8(items.back());
      if (end == std::string_view::npos)
        break;
      rest.remove_prefix(end + 1);
    }
    return items;
  }
  bool exhausted() const { return rest_.empty(); }
  // False once a front-matter text that is not UTF-8 has been taken.
  bool all_valid() const { return all_valid_; }

 private:
  std::string_view rest_;
  bool all_valid_ = true;
};

// Builds a front matter the way the writing commands do, one optional field at a time.
class Builder {
 public:
  Builder(Texts& texts, std::uint8_t given) : texts_(texts), given_(given) {}

  void text(std::string_view key, std::string value) {
    mapping_.push_back({yaml::Value(key), yaml::Value(std::move(value))});
  }
  void optional_text(std::string_view key, std::optional<std::string>& field) {
    if (take())
      text(key, *(field = texts_.next()));
  }
  void optional_list(std::string_view key, std::optional<std::vector<std::string>>& field) {
    if (!take())
      return;
    field = texts_.next_list();
    yaml::Sequence items(field->begin(), field->end());
    mapping_.push_back({yaml::Value(key), yaml::Value(std::move(items))});
  }
  const yaml::Mapping& mapping() const { return mapping_; }

 private:
  bool take() { return given_ & (1u << bit_++); }

  Texts& texts_;
  std::uint8_t given_;
  unsigned bit_ = 0;
  yaml::Mapping mapping_;
};

// Writes the front matter and the body as the writer does; nothing when a text is not UTF-8
// (the writer must then refuse it).
std::optional<std::string> write_file(const yaml::Mapping& mapping, const std::string& body,
                                      const Texts& texts) {
  auto yaml_text = serialize_frontmatter(mapping);
  if (!texts.all_valid()) {
    if (yaml_text)
      fail("a text that is not UTF-8 was written");
    return std::nullopt;
  }
  if (!yaml_text)
    fail("the writer refused valid texts", vault_error_debug(yaml_text.error()));
  return compose_markdown(*yaml_text, body);
}

template <typename Entity, typename Parse>
void check_read_back(const std::string& file, Entity expected, const std::string& body,
                     Parse parse) {
  auto read = parse(file, kPath);
  if (!is_valid_utf8(body)) {
    if (read)
      fail("a body that is not UTF-8 was read", file);
    return;
  }
  if (!read)
    fail("a written file does not read back", file);
  expected.id = entity_id_from_path(kPath);
  expected.path = std::string(kPath);
  expected.body = read_back_body(body);
  if (!(*read == expected))
    fail("a written file reads back with other values", file);
}

void task_round_trip(std::uint8_t choice, Texts& texts, std::uint8_t given) {
  Task task;
  task.title = texts.next();
  std::string body = texts.next_body();
  task.status = static_cast<TaskStatus>(choice % task_status_names().size());
  Builder front(texts, given);
  front.text("title", task.title);
  front.text("status", std::string(task_status_name(task.status)));
  front.optional_text("created-at", task.created_at);
  front.optional_text("updated-at", task.updated_at);
  front.optional_text("completed-at", task.completed_at);
  front.optional_text("due", task.due);
  front.optional_text("scheduled", task.scheduled);
  front.optional_text("defer-until", task.defer_until);
  front.optional_text("area", task.area);
  std::optional<std::vector<std::string>> projects;
  front.optional_list("projects", projects);
  if (projects && !projects->empty())
    task.project = projects->front();
  if (auto file = write_file(front.mapping(), body, texts))
    check_read_back(*file, task, body, parse_task_text);
}

void project_round_trip(std::uint8_t choice, Texts& texts, std::uint8_t given) {
  Project project;
  project.title = texts.next();
  std::string body = texts.next_body();
  Builder front(texts, given);
  front.text("title", project.title);
  if (std::size_t n = choice % (project_status_names().size() + 1); n > 0) {
    project.status = static_cast<ProjectStatus>(n - 1);
    front.text("status", std::string(project_status_name(*project.status)));
  }
  front.optional_text("area", project.area);
  front.optional_text("description", project.description);
  front.optional_text("start-date", project.start_date);
  front.optional_text("end-date", project.end_date);
  front.optional_list("blocked-by", project.blocked_by);
  if (auto file = write_file(front.mapping(), body, texts))
    check_read_back(*file, project, body, parse_project_text);
}

void area_round_trip(std::uint8_t choice, Texts& texts, std::uint8_t given) {
  Area area;
  area.title = texts.next();
  std::string body = texts.next_body();
  Builder front(texts, given);
  front.text("title", area.title);
  if (std::size_t n = choice % (area_status_names().size() + 1); n > 0) {
    area.status = static_cast<AreaStatus>(n - 1);
    front.text("status", std::string(area_status_name(*area.status)));
  }
  front.optional_text("type", area.area_type);
  front.optional_text("description", area.description);
  if (auto file = write_file(front.mapping(), body, texts))
    check_read_back(*file, area, body, parse_area_text);
}

// Equal values, where a float that is not a number equals another one.
bool same_value(const yaml::Value& a, const yaml::Value& b);

bool same_mapping(const yaml::Mapping& a, const yaml::Mapping& b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_value(a[i].key, b[i].key) || !same_value(a[i].value, b[i].value))
      return false;
  }
  return true;
}

bool same_value(const yaml::Value& a, const yaml::Value& b) {
  if (a.kind() != b.kind() || a.tag() != b.tag())
    return false;
  if (const double* x = a.as_float()) {
    const double* y = b.as_float();
    return (std::isnan(*x) && std::isnan(*y)) || *x == *y;
  }
  if (const yaml::Sequence* x = a.as_sequence()) {
    const yaml::Sequence* y = b.as_sequence();
    if (x->size() != y->size())
      return false;
    for (std::size_t i = 0; i < x->size(); ++i) {
      if (!same_value((*x)[i], (*y)[i]))
        return false;
    }
    return true;
  }
  if (const yaml::Mapping* x = a.as_mapping())
    return same_mapping(*x, *b.as_mapping());
  return a == b;
}

// The one refusal the writer has for what the reader gave: a list or a mapping used as a key.
bool has_collection_key(const yaml::Value& value) {
  if (const yaml::Sequence* items = value.as_sequence()) {
    for (const yaml::Value& item : *items) {
      if (has_collection_key(item))
        return true;
    }
  }
  if (const yaml::Mapping* entries = value.as_mapping()) {
    for (const yaml::Entry& entry : *entries) {
      if (entry.key.is_sequence() || entry.key.is_mapping() || has_collection_key(entry.value))
        return true;
    }
  }
  return false;
}

// An existing file rewritten with its front matter as read: what an update does to the keys it
// does not touch.
void existing_file_round_trip(std::string_view file) {
  auto document = parse_frontmatter(file);
  if (!document)
    return;
  auto yaml_text = serialize_frontmatter(document->frontmatter);
  if (!yaml_text) {
    if (!has_collection_key(yaml::Value(document->frontmatter)))
      fail("the writer refused a front matter it had read", file);
    return;
  }
  std::string rewritten = compose_markdown(*yaml_text, document->body);
  auto again = parse_frontmatter(rewritten);
  if (!again)
    fail("a rewritten front matter does not read back", rewritten);
  if (!same_mapping(again->frontmatter, document->frontmatter))
    fail("a rewritten front matter reads back as another mapping", rewritten);
  if (again->body != read_back_body(document->body))
    fail("a rewritten body reads back as another text", rewritten);
  auto yaml_again = serialize_frontmatter(again->frontmatter);
  if (!yaml_again || *yaml_again != *yaml_text)
    fail("a second write changes the layout", rewritten);

  // The entity reader agrees: a file that was a task is the same task once rewritten.
  if (auto task = parse_task_text(file, kPath)) {
    auto task_again = parse_task_text(rewritten, kPath);
    if (!task_again)
      fail("a rewritten task does not read back", rewritten);
    task->body = read_back_body(task->body);
    if (!(*task_again == *task))
      fail("a rewritten task reads back with other values", rewritten);
  }
}

// A directory on a memory file system where there is one, removed when the run ends.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern =
        (std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                   : std::filesystem::temp_directory_path()) /
        "quorla-fuzz-writer-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      fail("cannot make the temporary directory");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The file the update form works on.
std::filesystem::path update_target() {
  static const ScratchDirectory directory;
  return directory.path() / "entity.md";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const yaml::Value* find_key(const yaml::Mapping& mapping, const yaml::Value& key) {
  for (const yaml::Entry& entry : mapping) {
    if (same_value(entry.key, key))
      return &entry.value;
  }
  return nullptr;
}

// An update of an existing file, as the update commands make it.
void update_round_trip(std::string_view rest) {
  Texts texts(rest);
  const std::string original = texts.next_body();
  std::string body_text = texts.next_body();
  std::optional<std::string> body;
  if (body_text != "\xfe")
    body = std::move(body_text);
  std::vector<FieldUpdate> updates;
  while (!texts.exhausted()) {
    std::string key = texts.next_body();
    std::string value = texts.next_body();
    updates.push_back({std::move(key), value == "\xfe" ? std::nullopt : std::optional(value)});
  }
  const std::filesystem::path path = update_target();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
  const auto now = std::chrono::system_clock::from_time_t(1'700'000'000);
  auto rewritten = rewrite_entity_file(path.string(), updates, body, [now] { return now; });
  const std::string after = read_file(path);
  if (!rewritten) {
    if (after != original)
      fail("a failed update changed the file", original);
    return;
  }
  if (!body || body_bytes(original).empty()) {
    if (body_bytes(after) != (body ? std::string_view(*body) : body_bytes(original)))
      fail("an update did not keep or write the body as asked", after);
  } else if (!body->starts_with('\n') && split_frontmatter(after).body != *body) {
    fail("a new body does not read back as sent", after);
  }
  auto before_document = parse_frontmatter(original);
  auto after_document = parse_frontmatter(after);
  if (!before_document || !after_document)
    fail("an updated file does not read back", after);
  const yaml::Mapping& before = before_document->frontmatter;
  const yaml::Mapping& now_mapping = after_document->frontmatter;
  if (updates.empty()) {
    if (!same_mapping(now_mapping, before))
      fail("an update of the body alone changed the front matter", after);
    return;
  }
  auto touched = [&](const yaml::Value& key) {
    const std::string* text = key.as_string();
    if (!text)
      return false;
    if (*text == "updated-at" || *text == "completed-at")
      return true;
    for (const FieldUpdate& update : updates) {
      bool project = update.key == "project" || update.key == "projects";
      if (update.key == *text || (project && *text == "projects"))
        return true;
    }
    return false;
  };
  for (const yaml::Entry& entry : before) {
    if (touched(entry.key))
      continue;
    const yaml::Value* kept = find_key(now_mapping, entry.key);
    if (!kept || !same_value(*kept, entry.value))
      fail("an update changed a key it does not name", after);
  }
  for (const yaml::Entry& entry : now_mapping) {
    if (!touched(entry.key) && !find_key(before, entry.key))
      fail("an update added a key it does not name", after);
  }
  const yaml::Value* updated_at = find_key(now_mapping, yaml::Value("updated-at"));
  if (!updated_at || !updated_at->as_string() || *updated_at->as_string() != format_timestamp(now))
    fail("an update did not set updated-at", after);
  // Lines are written only where a value changes: the same update again changes no byte. (A
  // body that is not UTF-8 makes the file unreadable to a second update, as before; an update
  // naming a key twice removes and adds it again, which moves it to the end.)
  std::set<std::string> named;
  for (const FieldUpdate& update : updates)
    named.insert(update.key == "project" ? "projects" : update.key);
  if (named.size() == updates.size() &&
      rewrite_entity_file(path.string(), updates, std::nullopt, [now] { return now; }) &&
      read_file(path) != after)
    fail("the same update again changed the file", read_file(path));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  std::uint8_t form = data[0] % 5;
  std::uint8_t choice = data[0] / 5;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (form == 3) {
    existing_file_round_trip(rest);
    return 0;
  }
  if (form == 4) {
    update_round_trip(rest);
    return 0;
  }
  if (size < 2)
    return 0;
  Texts texts(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  if (form == 0)
    task_round_trip(choice, texts, data[1]);
  else if (form == 1)
    project_round_trip(choice, texts, data[1]);
  else
    area_round_trip(choice, texts, data[1]);
  return 0;
}
