#include "src/vault/reader.h"

#include "base/errno_text.h"
#include "base/fd.h"
#include "base/utf8.h"
#include "src/records/read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xxhash.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace quorla::vault {
namespace {

// ---------------------------------------------------------------------------------------------
// Splitting

using base::trim;
using base::trim_end;

bool is_ascii_blank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The line is "---" and white space. Most lines fail at their first byte; the white space test
// goes to the Unicode set only when a byte is not an ASCII blank (no wide space's bytes are
// hyphens, so the hyphens never end inside one).
bool is_delimiter(std::string_view line) {
  if (!line.starts_with("---"))
    return false;
  std::string_view rest = line.substr(3);
  for (char c : rest) {
    if (!is_ascii_blank(c))
      return trim_end(rest).empty();
  }
  return true;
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

// The lines of `region` joined, with white space trimmed from both ends: a view into the region
// where no line ending changes, else a text of its own kept in `owned`.
std::string_view join_trimmed(std::string_view region, std::optional<std::string>& owned) {
  if (region.find('\r') == std::string_view::npos) {
    if (region.ends_with('\n'))
      region.remove_suffix(1);
    return trim(region);
  }
  owned = std::string(trim(join_lines(region)));
  return *owned;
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

// Null, and floats that are not finite numbers, both mean "no value" inside a record.
bool is_absent(const Value& value) {
  if (!value.tag().empty())
    return false;
  if (value.is_null())
    return true;
  const double* number = value.as_float();
  return number != nullptr && !std::isfinite(*number);
}

// Hands a front matter's value tree to the record reader as events. A tagged value is none of
// the kinds a field takes; a key that is no text belongs to no field.
template <typename Record>
bool walk(records::RecordReader<Record>& reader, const Value& value, int depth) {
  using records::Scalar;
  if (!value.tag().empty())
    return reader.scalar({Scalar::Kind::other, {}, false, "tagged value"});
  if (depth > 0 && is_absent(value))
    return reader.scalar({Scalar::Kind::null, {}, false, "null"});
  switch (value.kind()) {
    case Value::Kind::Null:
      return reader.scalar({Scalar::Kind::null, {}, false, "null"});
    case Value::Kind::Bool:
      return reader.scalar({Scalar::Kind::boolean, {}, *value.as_bool(), "boolean"});
    case Value::Kind::String:
      return reader.scalar({Scalar::Kind::string, *value.as_string(), false, "string"});
    case Value::Kind::Sequence: {
      const yaml::Sequence& items = *value.as_sequence();
      if (!reader.start_array(items.size()))
        return false;
      for (const Value& item : items) {
        if (!walk(reader, item, depth + 1))
          return false;
      }
      return reader.end_container();
    }
    case Value::Kind::Mapping: {
      if (!reader.start_object())
        return false;
      for (const yaml::Entry& entry : *value.as_mapping()) {
        const std::string* key = entry.key.tag().empty() ? entry.key.as_string() : nullptr;
        bool accepted = key ? reader.key(std::string_view(*key))
                            : reader.key(std::nullopt, kind_name(entry.key));
        if (!accepted || !walk(reader, entry.value, depth + 1))
          return false;
      }
      return reader.end_container();
    }
    default:
      return reader.scalar({Scalar::Kind::other, {}, false, kind_name(value)});
  }
}

// The front matter's dialect: a repeated key's later value wins, and a status given as a
// one-entry map words each of its faults apart.
constexpr records::Dialect kFrontMatter{.unit_variant_detail = true};

template <typename Record>
std::expected<Record, std::string> read_frontmatter_record(const Value& value) {
  records::RecordReader<Record> reader(kFrontMatter);
  if (walk(reader, value, 0))
    reader.finish();
  return std::move(reader).result();
}

// ---------------------------------------------------------------------------------------------
// Files

using base::errno_text;

// Shared steps of the three readers once the text is known to be UTF-8.
// The entity from a text known to be UTF-8: its front matter read by the record's table, then
// its id, path and body.
// The split as split_frontmatter makes it, with the front matter left in the file's text where
// no line ending needs changing.
struct SplitView {
  std::optional<std::string_view> yaml;  // views `text` or `owned_yaml`
  std::optional<std::string> owned_yaml;
  std::string body;
};
void split_into(std::string_view text, SplitView& split);

template <typename Entity>
std::expected<Entity, VaultError> read_entity(std::string_view text, std::string_view path,
                                              yaml::ParserScratch* scratch) {
  SplitView split;
  split_into(text, split);
  if (!split.yaml || split.yaml->empty())
    return std::unexpected(frontmatter_parse_error(std::string(path)));
  Value value;
  auto document = scratch != nullptr ? yaml::parse_first_document(*split.yaml, *scratch)
                                     : yaml::parse_first_document(*split.yaml);
  if (document && *document)
    value = std::move(**document);
  auto entity = read_frontmatter_record<Entity>(value);
  if (!entity)
    return std::unexpected(frontmatter_parse_error(std::string(path)));
  entity->id = entity_id_from_path(path);
  entity->path = std::string(path);
  entity->body = std::move(split.body);
  return std::move(*entity);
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

namespace {

void split_into(std::string_view text, SplitView& split) {
  if (text.size() <= 3)
    return;
  std::optional<std::size_t> opened = after_opening_line(text);
  if (!opened) {
    split.body = join_body(text);
    return;
  }
  const std::string_view after = text.substr(*opened);
  if (std::optional<ClosedBlock> block = closed_block(after)) {
    split.yaml = join_trimmed(block->lines, split.owned_yaml);
    split.body = join_body(after.substr(block->body_offset));
    return;
  }
  split.body = join_body(after);
}

}  // namespace

SplitText split_frontmatter(std::string_view text) {
  SplitView split;
  split_into(text, split);
  SplitText result{std::nullopt, std::move(split.body)};
  if (split.yaml)
    result.yaml = std::string(*split.yaml);
  return result;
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
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::uint64_t hash = XXH64(path.data(), path.size(), 0);
  std::string id(16, '0');
  for (std::size_t i = 16; i-- > 0; hash >>= 4)
    id[i] = kDigits[hash & 0xF];
  return id;
}

namespace {

// Sizes the text to `size` bytes without writing them: they are about to be read over.
void resize_for_read(std::string& text, std::size_t size) {
  text.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
}

std::expected<void, VaultError> read_file_into(std::string_view path, std::string& text) {
  std::string owned(path);
  if (owned.find('\0') != std::string::npos) {
    return std::unexpected(read_error(owned, "file name contained an unexpected NUL byte"));
  }
  // Non-blocking, so that a FIFO among the files cannot hold the reader.
  base::UniqueFd fd(::open(owned.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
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
  std::size_t used = 0;
  resize_for_read(text, info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096);
  while (true) {
    if (used == text.size())
      resize_for_read(text, text.size() * 2);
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
  return check_utf8(text, path);
}

}  // namespace

std::expected<std::string, VaultError> read_entity_file(std::string_view path) {
  std::string text;
  if (auto ok = read_file_into(path, text); !ok)
    return std::unexpected(ok.error());
  return text;
}

std::expected<Task, std::string> read_task_frontmatter(const Value& value) {
  return read_frontmatter_record<Task>(value);
}
std::expected<Project, std::string> read_project_frontmatter(const Value& value) {
  return read_frontmatter_record<Project>(value);
}
std::expected<Area, std::string> read_area_frontmatter(const Value& value) {
  return read_frontmatter_record<Area>(value);
}

namespace {

template <typename Entity>
std::expected<Entity, VaultError> parse_text(std::string_view text, std::string_view path) {
  if (auto ok = check_utf8(text, path); !ok)
    return std::unexpected(ok.error());
  return read_entity<Entity>(text, path, nullptr);
}

template <typename Entity>
std::expected<Entity, VaultError> parse_file(std::string_view path) {
  auto text = read_entity_file(path);
  if (!text)
    return std::unexpected(text.error());
  return read_entity<Entity>(*text, path, nullptr);
}

template <typename Entity>
std::expected<Entity, VaultError> parse_file(std::string_view path, ReadScratch& scratch) {
  if (auto ok = read_file_into(path, scratch.text); !ok)
    return std::unexpected(ok.error());
  return read_entity<Entity>(scratch.text, path, &scratch.parser);
}

}  // namespace

std::expected<Task, VaultError> parse_task_text(std::string_view text, std::string_view path) {
  return parse_text<Task>(text, path);
}
std::expected<Project, VaultError> parse_project_text(std::string_view text,
                                                      std::string_view path) {
  return parse_text<Project>(text, path);
}
std::expected<Area, VaultError> parse_area_text(std::string_view text, std::string_view path) {
  return parse_text<Area>(text, path);
}

std::expected<Task, VaultError> parse_task_file(std::string_view path) {
  return parse_file<Task>(path);
}
std::expected<Project, VaultError> parse_project_file(std::string_view path) {
  return parse_file<Project>(path);
}
std::expected<Area, VaultError> parse_area_file(std::string_view path) {
  return parse_file<Area>(path);
}

std::expected<Task, VaultError> parse_task_file(std::string_view path, ReadScratch& scratch) {
  return parse_file<Task>(path, scratch);
}
std::expected<Project, VaultError> parse_project_file(std::string_view path, ReadScratch& scratch) {
  return parse_file<Project>(path, scratch);
}
std::expected<Area, VaultError> parse_area_file(std::string_view path, ReadScratch& scratch) {
  return parse_file<Area>(path, scratch);
}

}  // namespace quorla::vault
