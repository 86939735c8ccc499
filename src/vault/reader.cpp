#include "src/vault/reader.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace quorla::vault {
namespace {

// ---------------------------------------------------------------------------------------------
// Splitting

// Unicode white space beyond ASCII, as UTF-8.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
    "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
    "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};

// The length of the Unicode white-space character that ends `text`, or 0.
std::size_t trailing_space_length(std::string_view text) {
  if (text.empty())
    return 0;
  char last = text.back();
  if (last == ' ' || (last >= '\t' && last <= '\r'))
    return 1;
  for (std::string_view space : kWideSpaces) {
    if (text.ends_with(space))
      return space.size();
  }
  return 0;
}

std::size_t leading_space_length(std::string_view text) {
  if (text.empty())
    return 0;
  char first = text.front();
  if (first == ' ' || (first >= '\t' && first <= '\r'))
    return 1;
  for (std::string_view space : kWideSpaces) {
    if (text.starts_with(space))
      return space.size();
  }
  return 0;
}

std::string_view trim_end(std::string_view text) {
  while (std::size_t n = trailing_space_length(text))
    text.remove_suffix(n);
  return text;
}

std::string_view trim(std::string_view text) {
  while (std::size_t n = leading_space_length(text))
    text.remove_prefix(n);
  return trim_end(text);
}

bool is_delimiter(std::string_view line) {
  return trim_end(line) == "---";
}

// Lines end at a line feed, which takes a carriage return just before it along; a final line
// feed does not start another, empty line. The lines of `region` joined with single line feeds
// are therefore the region with each "\r\n" made "\n" and one final line feed dropped.
std::string join_lines(std::string_view region) {
  if (region.find('\r') == std::string_view::npos) {
    if (region.ends_with('\n'))
      region.remove_suffix(1);
    return std::string(region);
  }
  std::string out;
  out.reserve(region.size());
  while (!region.empty()) {
    std::size_t end = region.find('\n');
    if (end == std::string_view::npos) {
      out += region;
      break;
    }
    std::string_view line = region.substr(0, end);
    if (line.ends_with('\r'))
      line.remove_suffix(1);
    out += line;
    region.remove_prefix(end + 1);
    if (!region.empty())
      out += '\n';
  }
  return out;
}

// The joined lines of `region` without the line feeds at their start.
std::string join_body(std::string_view region) {
  if (region.find('\r') == std::string_view::npos) {
    if (region.ends_with('\n'))
      region.remove_suffix(1);
    std::size_t start = region.find_first_not_of('\n');
    return std::string(start == std::string_view::npos ? std::string_view() : region.substr(start));
  }
  std::string body = join_lines(region);
  std::size_t start = body.find_first_not_of('\n');
  body.erase(0, start == std::string::npos ? body.size() : start);
  return body;
}

// The lines of `region` joined, with white space trimmed from both ends.
std::string join_trimmed(std::string_view region) {
  if (region.find('\r') == std::string_view::npos) {
    if (region.ends_with('\n'))
      region.remove_suffix(1);
    return std::string(trim(region));
  }
  return std::string(trim(join_lines(region)));
}

// ---------------------------------------------------------------------------------------------
// Reading records from a value

using yaml::Value;

std::string_view kind_name(const Value& value) {
  if (!value.tag().empty())
    return "tagged value";
  switch (value.kind()) {
    case Value::Kind::Null:
      return "null";
    case Value::Kind::Bool:
      return "boolean";
    case Value::Kind::Int:
      return "integer";
    case Value::Kind::Float:
      return "floating point";
    case Value::Kind::String:
      return "string";
    case Value::Kind::Sequence:
      return "sequence";
    case Value::Kind::Mapping:
      return "map";
  }
  return "value";
}

std::string invalid_type(const Value& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", kind_name(value), expected);
}

// Null, and floats that are not finite numbers, both mean "no value".
bool is_absent(const Value& value) {
  if (!value.tag().empty())
    return false;
  if (value.is_null())
    return true;
  const double* number = value.as_float();
  return number != nullptr && !std::isfinite(*number);
}

const std::string* untagged_string(const Value& value) {
  return value.tag().empty() ? value.as_string() : nullptr;
}

std::expected<std::string, std::string> required_text(const Value& value) {
  if (const std::string* text = untagged_string(value))
    return *text;
  return std::unexpected(invalid_type(is_absent(value) ? Value() : value, "a string"));
}

std::expected<std::optional<std::string>, std::string> optional_text(const Value& value) {
  if (is_absent(value))
    return std::optional<std::string>();
  return required_text(value);
}

std::expected<std::optional<std::vector<std::string>>, std::string> optional_text_list(
    const Value& value) {
  if (is_absent(value))
    return std::optional<std::vector<std::string>>();
  const yaml::Sequence* items = value.tag().empty() ? value.as_sequence() : nullptr;
  if (items == nullptr)
    return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::string> texts;
  texts.reserve(items->size());
  for (const Value& item : *items) {
    auto text = required_text(item);
    if (!text)
      return std::unexpected(text.error());
    texts.push_back(std::move(*text));
  }
  return std::optional<std::vector<std::string>>(std::move(texts));
}

// A status is its name, or a mapping of exactly one entry from the name to null.
template <typename Status>
std::expected<std::optional<Status>, std::string> optional_status(
    const Value& value, std::expected<Status, std::string> (*from_name)(std::string_view),
    std::string_view enum_name) {
  if (is_absent(value))
    return std::optional<Status>();
  std::string expected = fmt::format("enum {}", enum_name);
  if (const std::string* name = untagged_string(value))
    return from_name(*name);
  const yaml::Mapping* mapping = value.tag().empty() ? value.as_mapping() : nullptr;
  if (mapping == nullptr || mapping->size() != 1) {
    return std::unexpected(invalid_type(value, expected));
  }
  const std::string* name = untagged_string(mapping->front().key);
  if (name == nullptr)
    return std::unexpected(invalid_type(mapping->front().key, "variant name"));
  auto status = from_name(*name);
  if (!status)
    return std::unexpected(status.error());
  if (!is_absent(mapping->front().value)) {
    return std::unexpected(invalid_type(mapping->front().value, "unit variant"));
  }
  return std::optional<Status>(*status);
}

template <typename Status>
std::expected<Status, std::string> required_status(
    const Value& value, std::expected<Status, std::string> (*from_name)(std::string_view),
    std::string_view enum_name) {
  if (is_absent(value))
    return std::unexpected(invalid_type(Value(), fmt::format("enum {}", enum_name)));
  auto status = optional_status(value, from_name, enum_name);
  if (!status)
    return std::unexpected(status.error());
  return **status;
}

template <typename Record>
struct Field {
  std::string_view key;
  bool required;
  std::expected<void, std::string> (*set)(Record& record, const Value& value);
};

// Assigns a converted value to a member, passing the conversion's error on.
template <typename Target, typename Result>
std::expected<void, std::string> assign(Target& target, Result result) {
  if (!result)
    return std::unexpected(std::move(result.error()));
  target = std::move(*result);
  return {};
}

template <typename Record, std::size_t N>
std::expected<Record, std::string> read_record(const Value& value,
                                               const std::array<Field<Record>, N>& fields,
                                               std::string_view name) {
  Record record;
  if (const yaml::Sequence* items = value.tag().empty() ? value.as_sequence() : nullptr) {
    if (items->size() != N) {
      return std::unexpected(
          fmt::format("invalid length {}, expected {} with {} elements", items->size(), name, N));
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (auto ok = fields[i].set(record, (*items)[i]); !ok)
        return std::unexpected(ok.error());
    }
    return record;
  }
  const yaml::Mapping* mapping = value.tag().empty() ? value.as_mapping() : nullptr;
  if (mapping == nullptr)
    return std::unexpected(invalid_type(value, name));
  std::array<bool, N> seen{};
  for (const yaml::Entry& entry : *mapping) {
    const std::string* key = untagged_string(entry.key);
    if (key == nullptr)
      continue;
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key != *key)
        continue;
      if (auto ok = fields[i].set(record, entry.value); !ok)
        return std::unexpected(ok.error());
      seen[i] = true;
      break;
    }
  }
  for (std::size_t i = 0; i < N; ++i) {
    if (fields[i].required && !seen[i]) {
      return std::unexpected(fmt::format("missing field `{}`", fields[i].key));
    }
  }
  return record;
}

#define QUORLA_TEXT_FIELD(Record, key, member, convert)                                \
  Field<Record> {                                                                      \
    key, false, [](Record& r, const Value& v) { return assign(r.member, convert(v)); } \
  }

const std::array<Field<TaskFrontmatter>, 10> kTaskFields = {{
    {"title", true,
     [](TaskFrontmatter& r, const Value& v) { return assign(r.title, required_text(v)); }},
    {"status", true,
     [](TaskFrontmatter& r, const Value& v) {
       return assign(r.status, required_status<TaskStatus>(v, task_status_from_name, "TaskStatus"));
     }},
    QUORLA_TEXT_FIELD(TaskFrontmatter, "created-at", created_at, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "updated-at", updated_at, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "completed-at", completed_at, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "due", due, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "scheduled", scheduled, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "defer-until", defer_until, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "area", area, optional_text),
    QUORLA_TEXT_FIELD(TaskFrontmatter, "projects", projects, optional_text_list),
}};

const std::array<Field<ProjectFrontmatter>, 7> kProjectFields = {{
    {"title", true,
     [](ProjectFrontmatter& r, const Value& v) { return assign(r.title, required_text(v)); }},
    {"status", false,
     [](ProjectFrontmatter& r, const Value& v) {
       return assign(r.status,
                     optional_status<ProjectStatus>(v, project_status_from_name, "ProjectStatus"));
     }},
    QUORLA_TEXT_FIELD(ProjectFrontmatter, "area", area, optional_text),
    QUORLA_TEXT_FIELD(ProjectFrontmatter, "start-date", start_date, optional_text),
    QUORLA_TEXT_FIELD(ProjectFrontmatter, "end-date", end_date, optional_text),
    QUORLA_TEXT_FIELD(ProjectFrontmatter, "description", description, optional_text),
    QUORLA_TEXT_FIELD(ProjectFrontmatter, "blocked-by", blocked_by, optional_text_list),
}};

const std::array<Field<AreaFrontmatter>, 4> kAreaFields = {{
    {"title", true,
     [](AreaFrontmatter& r, const Value& v) { return assign(r.title, required_text(v)); }},
    {"status", false,
     [](AreaFrontmatter& r, const Value& v) {
       return assign(r.status, optional_status<AreaStatus>(v, area_status_from_name, "AreaStatus"));
     }},
    QUORLA_TEXT_FIELD(AreaFrontmatter, "type", area_type, optional_text),
    QUORLA_TEXT_FIELD(AreaFrontmatter, "description", description, optional_text),
}};

#undef QUORLA_TEXT_FIELD

// ---------------------------------------------------------------------------------------------
// Files

std::string errno_text(int error) {
  std::array<char, 256> buffer{};
  // GNU strerror_r: returns the text, which may or may not live in the buffer.
  return strerror_r(error, buffer.data(), buffer.size());
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Shared steps of the three readers once the text is known to be UTF-8.
template <typename Frontmatter>
std::expected<std::pair<Frontmatter, std::string>, VaultError> read_front_matter(
    std::string_view text, std::string_view path,
    std::expected<Frontmatter, std::string> (*read)(const Value&)) {
  SplitText split = split_frontmatter(text);
  if (!split.yaml || split.yaml->empty())
    return std::unexpected(frontmatter_parse_error(std::string(path)));
  Value value;
  if (auto document = yaml::parse_first_document(*split.yaml); document && *document) {
    value = std::move(**document);
  }
  auto record = read(value);
  if (!record)
    return std::unexpected(frontmatter_parse_error(std::string(path)));
  return std::pair<Frontmatter, std::string>(std::move(*record), std::move(split.body));
}

std::expected<void, VaultError> check_utf8(std::string_view text, std::string_view path) {
  if (is_valid_utf8(text))
    return {};
  return std::unexpected(read_error(std::string(path), "stream did not contain valid UTF-8"));
}

}  // namespace

namespace {

// The offset just past the first line when it opens a front matter.
std::optional<std::size_t> after_opening_line(std::string_view text) {
  if (text.size() <= 3)
    return std::nullopt;
  std::size_t first_end = text.find('\n');
  if (first_end == std::string_view::npos || !is_delimiter(text.substr(0, first_end)))
    return std::nullopt;
  return first_end + 1;
}

// The front matter's lines, and the offset of the first byte after its closing line, in the
// text after the opening line; nothing when no line closes it.
struct ClosedBlock {
  std::string_view lines;
  std::size_t body_offset;
};

std::optional<ClosedBlock> closed_block(std::string_view after) {
  std::size_t start = 0;
  while (start < after.size()) {
    std::size_t end = after.find('\n', start);
    std::size_t next = end == std::string_view::npos ? after.size() : end + 1;
    std::string_view line = after.substr(start, next - start);
    if (end != std::string_view::npos) {
      line.remove_suffix(1);
      if (line.ends_with('\r'))
        line.remove_suffix(1);
    }
    if (is_delimiter(line))
      return ClosedBlock{after.substr(0, start), next};
    start = next;
  }
  return std::nullopt;
}

}  // namespace

SplitText split_frontmatter(std::string_view text) {
  if (text.size() <= 3)
    return SplitText{};
  std::optional<std::size_t> opened = after_opening_line(text);
  if (!opened)
    return SplitText{std::nullopt, join_body(text)};
  const std::string_view after = text.substr(*opened);
  if (std::optional<ClosedBlock> block = closed_block(after))
    return SplitText{join_trimmed(block->lines), join_body(after.substr(block->body_offset))};
  return SplitText{std::nullopt, join_body(after)};
}

std::string_view body_bytes(std::string_view text) {
  std::optional<std::size_t> opened = after_opening_line(text);
  if (!opened)
    return text;
  const std::string_view after = text.substr(*opened);
  if (std::optional<ClosedBlock> block = closed_block(after))
    return after.substr(block->body_offset);
  return text;
}

std::string entity_id_from_path(std::string_view path) {
  return fmt::format("{:016x}", XXH64(path.data(), path.size(), 0));
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto continuation = [&](std::size_t k) { return k < n && (at(k) & 0xC0) == 0x80; };
  while (i < n) {
    unsigned char c = at(i);
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xC2 && c <= 0xDF) {
      if (!continuation(i + 1))
        return false;
      i += 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      if (!continuation(i + 1) || !continuation(i + 2))
        return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xE0 && c1 < 0xA0)
        return false;  // overlong
      if (c == 0xED && c1 >= 0xA0)
        return false;  // surrogate
      i += 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      if (!continuation(i + 1) || !continuation(i + 2) || !continuation(i + 3))
        return false;
      unsigned char c1 = at(i + 1);
      if (c == 0xF0 && c1 < 0x90)
        return false;  // overlong
      if (c == 0xF4 && c1 >= 0x90)
        return false;  // past U+10FFFF
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

std::expected<std::string, VaultError> read_entity_file(std::string_view path) {
  std::string owned(path);
  if (owned.find('\0') != std::string::npos) {
    return std::unexpected(read_error(owned, "file name contained an unexpected NUL byte"));
  }
  // Non-blocking, so that a FIFO among the files cannot hold the reader.
  FileDescriptor fd(::open(owned.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) {
    int error = errno;
    if (error == ENOENT)
      return std::unexpected(file_not_found_error(owned));
    return std::unexpected(read_error(owned, errno_text(error)));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0)
    return std::unexpected(read_error(owned, errno_text(errno)));
  if (S_ISDIR(info.st_mode))
    return std::unexpected(read_error(owned, errno_text(EISDIR)));
  if (!S_ISREG(info.st_mode))
    return std::unexpected(read_error(owned, "not a regular file"));
  // Read straight into the text, sized by the file's length; the loop still goes on to the end
  // in case the file grew since fstat.
  std::string text;
  std::size_t used = 0;
  text.resize(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  while (true) {
    if (used == text.size())
      text.resize(text.size() * 2);
    ssize_t count = ::read(fd.get(), text.data() + used, text.size() - used);
    if (count < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(read_error(owned, errno_text(errno)));
    }
    if (count == 0)
      break;
    used += static_cast<std::size_t>(count);
  }
  text.resize(used);
  if (auto ok = check_utf8(text, path); !ok)
    return std::unexpected(ok.error());
  return text;
}

std::expected<TaskFrontmatter, std::string> read_task_frontmatter(const Value& value) {
  return read_record(value, kTaskFields, "struct TaskFrontmatter");
}
std::expected<ProjectFrontmatter, std::string> read_project_frontmatter(const Value& value) {
  return read_record(value, kProjectFields, "struct ProjectFrontmatter");
}
std::expected<AreaFrontmatter, std::string> read_area_frontmatter(const Value& value) {
  return read_record(value, kAreaFields, "struct AreaFrontmatter");
}

namespace {

// The three readers once the text is known to be UTF-8.
std::expected<Task, VaultError> build_task(std::string_view text, std::string_view path) {
  auto parsed = read_front_matter<TaskFrontmatter>(text, path, read_task_frontmatter);
  if (!parsed)
    return std::unexpected(parsed.error());
  auto& [front, body] = *parsed;
  Task task;
  task.id = entity_id_from_path(path);
  task.path = std::string(path);
  task.title = std::move(front.title);
  task.status = front.status;
  task.created_at = std::move(front.created_at);
  task.updated_at = std::move(front.updated_at);
  task.completed_at = std::move(front.completed_at);
  task.due = std::move(front.due);
  task.scheduled = std::move(front.scheduled);
  task.defer_until = std::move(front.defer_until);
  task.area = std::move(front.area);
  if (front.projects && !front.projects->empty())
    task.project = std::move(front.projects->front());
  task.body = std::move(body);
  return task;
}

std::expected<Project, VaultError> build_project(std::string_view text, std::string_view path) {
  auto parsed = read_front_matter<ProjectFrontmatter>(text, path, read_project_frontmatter);
  if (!parsed)
    return std::unexpected(parsed.error());
  auto& [front, body] = *parsed;
  Project project;
  project.id = entity_id_from_path(path);
  project.path = std::string(path);
  project.title = std::move(front.title);
  project.status = front.status;
  project.area = std::move(front.area);
  project.start_date = std::move(front.start_date);
  project.end_date = std::move(front.end_date);
  project.description = std::move(front.description);
  project.blocked_by = std::move(front.blocked_by);
  project.body = std::move(body);
  return project;
}

std::expected<Area, VaultError> build_area(std::string_view text, std::string_view path) {
  auto parsed = read_front_matter<AreaFrontmatter>(text, path, read_area_frontmatter);
  if (!parsed)
    return std::unexpected(parsed.error());
  auto& [front, body] = *parsed;
  Area area;
  area.id = entity_id_from_path(path);
  area.path = std::string(path);
  area.title = std::move(front.title);
  area.status = front.status;
  area.area_type = std::move(front.area_type);
  area.description = std::move(front.description);
  area.body = std::move(body);
  return area;
}

}  // namespace

std::expected<Task, VaultError> parse_task_text(std::string_view text, std::string_view path) {
  if (auto ok = check_utf8(text, path); !ok)
    return std::unexpected(ok.error());
  return build_task(text, path);
}

std::expected<Project, VaultError> parse_project_text(std::string_view text,
                                                      std::string_view path) {
  if (auto ok = check_utf8(text, path); !ok)
    return std::unexpected(ok.error());
  return build_project(text, path);
}

std::expected<Area, VaultError> parse_area_text(std::string_view text, std::string_view path) {
  if (auto ok = check_utf8(text, path); !ok)
    return std::unexpected(ok.error());
  return build_area(text, path);
}

std::expected<Task, VaultError> parse_task_file(std::string_view path) {
  auto text = read_entity_file(path);
  if (!text)
    return std::unexpected(text.error());
  return build_task(*text, path);
}

std::expected<Project, VaultError> parse_project_file(std::string_view path) {
  auto text = read_entity_file(path);
  if (!text)
    return std::unexpected(text.error());
  return build_project(*text, path);
}

std::expected<Area, VaultError> parse_area_file(std::string_view path) {
  auto text = read_entity_file(path);
  if (!text)
    return std::unexpected(text.error());
  return build_area(*text, path);
}

}  // namespace quorla::vault
