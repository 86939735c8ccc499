#include "src/vault/frontmatter_edit.h"

#include <yaml.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quorla::vault {
namespace {

// Where one top-level entry stands: the line of its key and the last line holding its value.
struct EntryLines {
  std::string key;
  std::size_t first = 0;
  std::size_t last = 0;
};

class Events {
 public:
  explicit Events(std::string_view text) {
    ready_ = yaml_parser_initialize(&parser_) != 0;
    if (ready_) {
      yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(text.data()),
                                   text.size());
      yaml_parser_set_encoding(&parser_, YAML_UTF8_ENCODING);
    }
  }
  ~Events() {
    clear();
    if (ready_)
      yaml_parser_delete(&parser_);
  }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // The next event, or null at an error.
  const yaml_event_t* next() {
    clear();
    if (!ready_ || yaml_parser_parse(&parser_, &event_) == 0)
      return nullptr;
    held_ = true;
    return &event_;
  }

 private:
  void clear() {
    if (held_)
      yaml_event_delete(&event_);
    held_ = false;
  }
  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool ready_ = false;
  bool held_ = false;
};

// The last line an event's text covers; nothing for an empty node (a null without text), whose
// marks stand at the next token.
std::optional<std::size_t> last_line_of(const yaml_event_t& event) {
  if (event.start_mark.index == event.end_mark.index)
    return std::nullopt;
  // A block scalar ends after its line breaks, at the start of the next line.
  if (event.end_mark.column == 0 && event.end_mark.line > event.start_mark.line)
    return event.end_mark.line - 1;
  return event.end_mark.line;
}

// The top-level entries of a block mapping, or nothing for any other form.
std::optional<std::vector<EntryLines>> entry_lines(std::string_view text) {
  Events events(text);
  auto expect = [&](yaml_event_type_t type) {
    const yaml_event_t* event = events.next();
    return event && event->type == type;
  };
  if (!expect(YAML_STREAM_START_EVENT) || !expect(YAML_DOCUMENT_START_EVENT))
    return std::nullopt;
  const yaml_event_t* start = events.next();
  if (!start || start->type != YAML_MAPPING_START_EVENT ||
      start->data.mapping_start.style != YAML_BLOCK_MAPPING_STYLE)
    return std::nullopt;
  std::vector<EntryLines> entries;
  while (true) {
    const yaml_event_t* key = events.next();
    if (!key)
      return std::nullopt;
    if (key->type == YAML_MAPPING_END_EVENT)
      break;
    if (key->type != YAML_SCALAR_EVENT || key->start_mark.line != key->end_mark.line ||
        key->data.scalar.tag != nullptr || key->data.scalar.anchor != nullptr)
      return std::nullopt;
    EntryLines entry{
        std::string(reinterpret_cast<const char*>(key->data.scalar.value), key->data.scalar.length),
        key->start_mark.line, key->end_mark.line};
    int depth = 0;
    do {
      const yaml_event_t* event = events.next();
      if (!event)
        return std::nullopt;
      switch (event->type) {
        case YAML_SEQUENCE_START_EVENT:
        case YAML_MAPPING_START_EVENT:
          ++depth;
          break;
        case YAML_SEQUENCE_END_EVENT:
        case YAML_MAPPING_END_EVENT:
          // A block collection's end stands at the next token; a flow one's after its bracket.
          --depth;
          if (event->start_mark.index != event->end_mark.index)
            entry.last = std::max(entry.last, last_line_of(*event).value_or(entry.last));
          break;
        case YAML_SCALAR_EVENT:
        case YAML_ALIAS_EVENT:
          entry.last = std::max(entry.last, last_line_of(*event).value_or(entry.last));
          break;
        default:
          return std::nullopt;
      }
    } while (depth > 0);
    entries.push_back(std::move(entry));
  }
  if (!expect(YAML_DOCUMENT_END_EVENT) || !expect(YAML_STREAM_END_EVENT))
    return std::nullopt;
  // An entry never reaches into the next one's lines.
  for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
    if (entries[i + 1].first <= entries[i].last) {
      if (entries[i + 1].first <= entries[i].first)
        return std::nullopt;
      entries[i].last = entries[i + 1].first - 1;
    }
  }
  return entries;
}

// Line breaks that libyaml counts as such and a line split at "\n" does not.
bool has_other_line_breaks(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n')
      return true;
  return text.find("\xC2\x85") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

std::vector<std::string_view> split_keeping_endings(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::size_t size = feed == std::string_view::npos ? text.size() : feed + 1;
    lines.push_back(text.substr(0, size));
    text.remove_prefix(size);
  }
  return lines;
}

// New lines end as most of the block's lines do.
std::string with_endings(std::string_view text, bool crlf) {
  if (!crlf)
    return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> edit_frontmatter_lines(std::string_view lines,
                                                  const yaml::Mapping& current,
                                                  const yaml::Mapping& wanted,
                                                  const EntryEmitter& emit) {
  if (current.empty() || has_other_line_breaks(lines))
    return std::nullopt;
  std::optional<std::vector<EntryLines>> entries = entry_lines(lines);
  if (!entries || entries->size() != current.size())
    return std::nullopt;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const std::string* key = current[i].key.as_string();
    if (!key || *key != (*entries)[i].key)
      return std::nullopt;
  }

  // Where each entry went: kept entries keep their order and come first, new ones follow.
  std::vector<std::optional<std::size_t>> target(current.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    auto found = std::ranges::find(wanted, current[i].key, &yaml::Entry::key);
    if (found == wanted.end())
      continue;
    if (static_cast<std::size_t>(found - wanted.begin()) != kept)
      return std::nullopt;
    target[i] = kept++;
  }
  for (std::size_t j = kept; j < wanted.size(); ++j)
    if (std::ranges::find(current, wanted[j].key, &yaml::Entry::key) != current.end())
      return std::nullopt;

  const std::vector<std::string_view> source = split_keeping_endings(lines);
  std::size_t crlf = 0;
  for (std::string_view line : source)
    crlf += line.ends_with("\r\n");
  const bool use_crlf = crlf * 2 > source.size();

  std::string out;
  out.reserve(lines.size() + 64);
  auto emit_into = [&](std::size_t j) {
    auto text = emit(wanted[j], j + 1 == wanted.size());
    if (!text)
      return false;
    out += with_endings(*text, use_crlf);
    return true;
  };
  auto copy = [&](std::size_t from, std::size_t to) {
    for (std::size_t line = from; line < to && line < source.size(); ++line)
      out += source[line];
  };
  std::size_t cursor = 0;
  for (std::size_t i = 0; i < current.size(); ++i) {
    const EntryLines& at = (*entries)[i];
    copy(cursor, at.first);
    if (target[i] && wanted[*target[i]] == current[i]) {
      copy(at.first, at.last + 1);
    } else if (target[i] && !emit_into(*target[i])) {
      return std::nullopt;
    }
    cursor = at.last + 1;
  }
  for (std::size_t j = kept; j < wanted.size(); ++j)
    if (!emit_into(j))
      return std::nullopt;
  copy(cursor, source.size());
  return out;
}

}  // namespace quorla::vault
