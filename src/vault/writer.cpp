/*
 * Turns YAML front matter and a body into the new text of a Markdown note and puts that text on
 * disk through a temporary file. A change runs through rewritten_text, which parses the front
 * matter, applies the field updates and fits the body, then tries edited_in_place and falls back
 * to Emitter for the whole block. update_frontmatter_fields and rewrite_entity_file publish the
 * result themselves, while rewritten_entity_text hands it back with the content it was made from,
 * so that its caller can publish under further conditions. The remaining helpers serve new files
 * with slugs, free names, timestamps and recognisable temporary names.
 */
#include "src/vault/writer.h"

#include "base/errno_text.h"
#include "base/files.h"
#include "src/vault/body_base.h"
#include "src/vault/body_frame.h"
#include "src/vault/frontmatter_edit.h"
#include "src/vault/reader.h"
#include "src/vault/yaml_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <memory>
#include <system_error>

namespace quorla::vault {
namespace {

namespace fs = std::filesystem;

using base::errno_text;

// --- YAML emitter -------------------------------------------------------------------------

class Emitter {
 public:
  // `inline_first`: the first entry continues the current line (a mapping as a list item).
  std::expected<void, std::string> mapping(const yaml::Mapping& entries, int indent, bool last,
                                           bool inline_first = false) {
    for (size_t i = 0; i < entries.size(); ++i) {
      const yaml::Entry& entry = entries[i];
      // True just for the entry that ends the whole text: the flag is handed down through nested
      // lists and mappings. In {a: 1, b: [x, y]} only y is written as the last value.
      bool entry_last = last && i + 1 == entries.size();
      // With inline_first the list item's "- " already stands where the indentation would be. A
      // two-key mapping in a list at indent 0 becomes "- a: 1", then "  b: 2" at indent 2.
      out_.append(static_cast<size_t>(i == 0 && inline_first ? 0 : indent), ' ');
      if (auto written = key(entry.key, indent); !written) {
        return written;
      }
      out_ += ':';
      if (auto written = node(entry.value, indent, /*in_sequence=*/false, entry_last); !written) {
        return written;
      }
    }
    return {};
  }

  // Leaves the emitter without its text, so one emitter serves one text. After a failed mapping()
  // the buffer holds a partial text, and the callers return the error without taking it.
  std::string take() { return std::move(out_); }

 private:
  // Keys stay on one line. One that would be too long for YAML's simple keys, or that holds a
  // line break, is written in the explicit "? key" form, whose ":" starts the next line.
  std::expected<void, std::string> key(const yaml::Value& key, int indent) {
    // Such a key is an error, which fails the whole serialization instead of writing a front
    // matter with a key left out.
    if (key.is_sequence() || key.is_mapping()) {
      return std::unexpected("a key is a list or a mapping");
    }
    std::string text;
    // Written to a separate string first, because the choice between the plain and the explicit
    // form depends on the finished length, quotes and escapes included.
    if (auto written = scalar(text, key, yaml_text::Place::key, 0); !written) {
      return written;
    }
    // YAML limits a simple key to 1024 characters; 1000 bytes stays below that. The line break is
    // looked for in the value itself, since the written style may have escaped it. In the explicit
    // form the indentation is added here and mapping() then adds the colon.
    bool explicit_key =
        text.size() > 1000 || (key.is_string() && key.as_string()->find('\n') != std::string::npos);
    if (explicit_key) {
      out_ += "? ";
      out_ += text;
      out_ += '\n';
      out_.append(static_cast<size_t>(indent), ' ');
    } else {
      out_ += text;
    }
    return {};
  }

  // Writes what follows a key's colon or a list item's hyphen, ending with the line break.
  std::expected<void, std::string> node(const yaml::Value& value, int indent, bool in_sequence,
                                        bool last) {
    const std::string& tag = value.tag();
    if (!tag.empty()) {
      // A local tag is written as read ("!custom"); a global one in the verbatim form.
      out_ += tag.starts_with('!') ? fmt::format(" {}", tag) : fmt::format(" !<{}>", tag);
    }
    if (const auto* items = value.as_sequence()) {
      if (items->empty()) {
        out_ += " []\n";
        return {};
      }
      // Under a key at indent 0 the items start at column 0 ("tags:", then "- a"). A list inside a
      // list starts at column 2, where it can't be taken for more items of the outer one.
      out_ += '\n';
      // A list under a key sits at the key's indentation; nested or tagged lists go deeper.
      int item_indent = in_sequence || !tag.empty() ? indent + 2 : indent;
      return sequence(*items, item_indent, last);
    }
    if (const auto* entries = value.as_mapping()) {
      if (entries->empty()) {
        out_ += " {}\n";
        return {};
      }
      // A list item holding an untagged mapping starts it on the item's line ("- key: value").
      bool compact = in_sequence && tag.empty();
      // A tagged mapping has to start on the next line: in "- !t a: 1" YAML would give the tag to
      // the key a, not to the mapping.
      out_ += compact ? ' ' : '\n';
      return mapping(*entries, indent + 2, last, compact);
    }
    out_ += ' ';
    auto place = last ? yaml_text::Place::last_value : yaml_text::Place::value;
    auto written = scalar(out_, value, place, indent + 2);
    // The scalar may have ended its own line already, as a block scalar does; a second line break
    // would add an empty line after it.
    if (written && !out_.ends_with('\n')) {
      out_ += '\n';
    }
    return written;
  }

  std::expected<void, std::string> sequence(const yaml::Sequence& items, int indent, bool last) {
    for (size_t i = 0; i < items.size(); ++i) {
      out_.append(static_cast<size_t>(indent), ' ');
      out_ += '-';
      if (auto written =
              node(items[i], indent, /*in_sequence=*/true, last && i + 1 == items.size());
          !written) {
        return written;
      }
    }
    return {};
  }

  static std::expected<void, std::string> scalar(std::string& out, const yaml::Value& value,
                                                 yaml_text::Place place, int block_indent) {
    if (const std::string* text = value.as_string()) {
      // Checked before anything is appended, so bad bytes in any text make the serialization fail
      // and never reach the file.
      if (!is_valid_utf8(*text)) {
        return std::unexpected("text is not valid UTF-8");
      }
      yaml_text::append(out, *text, yaml_text::choose_style(*text, place), block_indent);
    } else if (value.is_null()) {
      out += "null";
    } else if (const bool* flag = value.as_bool()) {
      out += *flag ? "true" : "false";
    } else if (const std::int64_t* number = value.as_int()) {
      out += fmt::format("{}", *number);
    } else if (const double* number = value.as_float()) {
      out += float_text(*number);
    }
    return {};
  }

  // The shortest text that reads back as the same float, never as an integer.
  static std::string float_text(double number) {
    // YAML spells these values with a leading dot; the formatter's own "nan" and "inf" would read
    // back as text.
    if (std::isnan(number)) {
      return ".nan";
    }
    if (std::isinf(number)) {
      return number > 0 ? ".inf" : "-.inf";
    }
    std::string text = fmt::format("{}", number);
    // 3.0 is formatted as "3" and becomes "3.0"; 2.5 and 1e+30 already show that they are floats
    // and stay as they are.
    if (text.find_first_of(".en") == std::string::npos) {
      text += ".0";
    }
    return text;
  }

  std::string out_;
};

// A null pointer stands for a front matter without a status. A status that isn't text counts as
// neither, and the comparison is case-sensitive.
bool is_done_or_dropped(const yaml::Value* status) {
  const std::string* text = status ? status->as_string() : nullptr;
  return text && (*text == "done" || *text == "dropped");
}

}  // namespace

Clock system_clock() {
  return [] { return std::chrono::system_clock::now(); };
}

// The first entry with this text key keeps its place and gets the new value; a key not found goes
// to the end. Keys that aren't text never match.
void frontmatter_set(yaml::Mapping& mapping, std::string_view key, yaml::Value value) {
  for (yaml::Entry& entry : mapping) {
    if (const std::string* text = entry.key.as_string(); text && *text == key) {
      entry.value = std::move(value);
      return;
    }
  }
  mapping.push_back({yaml::Value(key), std::move(value)});
}

bool frontmatter_remove(yaml::Mapping& mapping, std::string_view key) {
  for (size_t i = 0; i < mapping.size(); ++i) {
    if (const std::string* text = mapping[i].key.as_string(); text && *text == key) {
      // The last entry fills the gap, so removal doesn't keep the order: taking b out of a, b, c,
      // d leaves a, d, c. The test avoids moving the last entry onto itself.
      if (i + 1 != mapping.size()) {
        mapping[i] = std::move(mapping.back());
      }
      mapping.pop_back();
      return true;
    }
  }
  return false;
}

std::expected<FrontmatterDocument, VaultError> parse_frontmatter(std::string_view content) {
  SplitText split = split_frontmatter(content);
  FrontmatterDocument document{{}, std::move(split.body)};
  // A missing or empty block is no error: the answer is an empty mapping with the body.
  if (!split.yaml || split.yaml->empty()) {
    return document;
  }
  // This function sees only text, so "(content)" takes the place of a file path in the error.
  auto parse_error = [](std::string_view message) {
    return VaultError(
        VaultError::ParseError{"(content)", fmt::format("Failed to parse YAML: {}", message)});
  };
  auto documents = yaml::parse_documents(*split.yaml);
  if (!documents) {
    return std::unexpected(parse_error(documents.error().message));
  }
  // An empty stream is refused as well as one with several documents, which also makes the front()
  // below valid.
  if (documents->size() != 1) {
    return std::unexpected(parse_error(
        fmt::format("expected a single document in the stream, found {}", documents->size())));
  }
  yaml::Mapping* mapping = documents->front().as_mapping();
  if (!mapping) {
    return std::unexpected(parse_error("the front matter is not a mapping"));
  }
  document.frontmatter = std::move(*mapping);
  return document;
}

std::expected<std::string, VaultError> serialize_frontmatter(const yaml::Mapping& frontmatter) {
  // The emitter writes nothing for an empty mapping; "{}" keeps the block one that reads back as a
  // mapping.
  if (frontmatter.empty()) {
    return std::string("{}\n");
  }
  Emitter emitter;
  if (auto written = emitter.mapping(frontmatter, 0, /*last=*/true); !written) {
    return std::unexpected(
        VaultError::Internal{fmt::format("Failed to serialize YAML: {}", written.error())});
  }
  return emitter.take();
}

// yaml_text must end with a line break, or the closing "---" would be glued to its last line.
// serialize_frontmatter ensures this both for "{}" and for emitted entries. The 8 extra bytes are
// the two delimiter lines.
std::string compose_markdown(std::string_view yaml_text, std::string_view body) {
  std::string text;
  text.reserve(yaml_text.size() + body.size() + 8);
  text += "---\n";
  text += yaml_text;
  text += "---\n";
  text += body;
  return text;
}

namespace {

// The field changes in order, then "updated-at" and, once done or dropped, "completed-at".
void apply_field_updates(yaml::Mapping& frontmatter, std::span<const FieldUpdate> updates,
                         const Clock& clock) {
  for (const FieldUpdate& update : updates) {
    // For most keys a missing value and an empty one both mean removal. The title differs: an
    // empty title is stored, and a missing one leaves the old title alone.
    bool given = update.value && !update.value->empty();
    if (update.key == "title") {
      if (update.value) {
        frontmatter_set(frontmatter, "title", yaml::Value(*update.value));
      }
    } else if (update.key == "projects" || update.key == "project") {
      if (given) {
        // Both spellings of the key end up as a one-item list under "projects", replacing the
        // whole former list: "Home" gives a list holding "[[Home]]".
        frontmatter_set(frontmatter, "projects",
                        yaml::Value(yaml::Sequence{yaml::Value(to_wikilink(*update.value))}));
      } else {
        frontmatter_remove(frontmatter, "projects");
      }
    } else if (!given) {
      frontmatter_remove(frontmatter, update.key);
    } else if (update.key == "area") {
      frontmatter_set(frontmatter, "area", yaml::Value(to_wikilink(*update.value)));
    } else {
      frontmatter_set(frontmatter, update.key, yaml::Value(*update.value));
    }
  }
  // Renewed on each call, even when the span of updates is empty.
  frontmatter_set(frontmatter, "updated-at", yaml::Value(now_timestamp(clock)));
  // Looked up after the updates, so a status set in this very call counts.
  bool has_completed_at = false;
  const yaml::Value* status = nullptr;
  for (const yaml::Entry& entry : frontmatter) {
    if (const std::string* key = entry.key.as_string()) {
      has_completed_at = has_completed_at || *key == "completed-at";
      if (*key == "status" && !status) {
        status = &entry.value;
      }
    }
  }
  // An existing "completed-at" is kept, so saving a finished entity again doesn't move its
  // completion time. `status` points into the mapping and must not be used after the push_back,
  // which may move the entries.
  if (is_done_or_dropped(status) && !has_completed_at) {
    frontmatter.push_back({yaml::Value("completed-at"), yaml::Value(now_timestamp(clock))});
  }
}

// The file with only the changed entries of its front matter written again, when its block
// allows that and the result reads back as `after`.
std::optional<std::string> edited_in_place(std::string_view head, const yaml::Mapping& before,
                                           const yaml::Mapping& after, std::string_view body) {
  // Without old entries there are no lines to preserve, so the caller writes the whole block.
  if (before.empty()) {
    return std::nullopt;
  }
  // `head` is the opening line, the block's lines and the closing line.
  const std::size_t opening_end = head.find('\n') + 1;
  // The search starts before the closing line's own line break. In "---\na: 1\n---\n" the opening
  // ends at 4, the break before the closing line is at 8, and the block is the 5 bytes from 4 to
  // 8.
  const std::size_t feed_before_closing =
      head.ends_with('\n') ? head.rfind('\n', head.size() - 2) : head.rfind('\n');
  // A head without any line break gives opening_end 0, because npos + 1 wraps around.
  if (opening_end == 0 || feed_before_closing == std::string_view::npos ||
      feed_before_closing + 1 < opening_end) {
    return std::nullopt;
  }
  const std::size_t closing_start = feed_before_closing + 1;
  // Each changed entry gets an emitter of its own at indent 0, so its text can be placed between
  // lines that stay untouched.
  auto emit = [](const yaml::Entry& entry, bool last) -> std::expected<std::string, std::string> {
    Emitter emitter;
    if (auto written = emitter.mapping(yaml::Mapping{entry}, 0, last); !written) {
      return std::unexpected(written.error());
    }
    return emitter.take();
  };
  auto lines = edit_frontmatter_lines(head.substr(opening_end, closing_start - opening_end), before,
                                      after, emit);
  if (!lines) {
    return std::nullopt;
  }
  // The opening and closing lines are copied as they stand, with their line ends.
  std::string text;
  text.reserve(head.size() + lines->size() + body.size());
  text += head.substr(0, opening_end);
  text += *lines;
  text += head.substr(closing_start);
  text += body;
  // The edited text is trusted only after a fresh parse gives exactly the wanted mapping and the
  // body comes out byte for byte. Otherwise the caller serializes the whole front matter, which
  // costs its formatting but not its values.
  auto reread = parse_frontmatter(text);
  if (!reread || reread->frontmatter != after || body_bytes(text) != body) {
    return std::nullopt;
  }
  return text;
}

// The file's text `content` with its front matter edited when `edit_fields`: the whole new text.
std::expected<std::string, VaultError> rewritten_text(
    const std::string& path, const std::string& content, std::span<const FieldUpdate> updates,
    bool edit_fields, const std::optional<std::string>& body, const Clock& clock,
    const std::optional<std::string>& body_base = std::nullopt) {
  // Judged before any other work and on the content just read, so an update made again after an
  // outside change is judged on the newer body. The error carries the current body to the caller.
  if (body && body_base) {
    std::string current = split_frontmatter(content).body;
    if (body_base_of(current) != *body_base) {
      return std::unexpected(VaultError::ChangedOutside{path, std::move(current)});
    }
  }
  // A body-only change needs readable front matter too: a parse error refuses it although the
  // block itself would not be touched.
  auto document = parse_frontmatter(content);
  if (!document) {
    return std::unexpected(document.error());
  }
  // The user's note changes only where the user changed it: a body that is not replaced keeps
  // its bytes, and a new one keeps the old one's line endings, the empty lines around it and the
  // bytes of its unchanged lines.
  const std::string_view old_body = body_bytes(content);
  std::string new_body = body ? fit_body(old_body, *body, content) : std::string(old_body);
  // Without key changes a front matter keeps its bytes too; a file without one gets one.
  std::string head = content.substr(0, content.size() - old_body.size());
  // A closing line at the very end of the file has no line end. A body glued to it would make
  // that line no closing line, and the whole front matter would read as body.
  if (!head.empty() && !head.ends_with('\n') && !new_body.empty()) {
    // The added line end follows the file's first line. For "---\r\na: 1\r\n---" the byte before
    // the first feed is '\r', so "\r\n" is added; a head that already ends in '\r' gets only the
    // '\n'.
    const std::size_t feed = content.find('\n');
    const bool crlf = head.ends_with('\r') || (feed > 0 && content[feed - 1] == '\r');
    head += crlf && !head.ends_with('\r') ? "\r\n" : "\n";
  }
  // The head is reused byte for byte and "updated-at" isn't renewed. A file without front matter
  // goes on and gets a "{}" block.
  if (!edit_fields && !head.empty()) {
    return head + new_body;
  }
  if (edit_fields) {
    // Copied before the updates change the document, because edited_in_place needs both states. A
    // file without a head passes an empty mapping, which makes it decline.
    const yaml::Mapping before = head.empty() ? yaml::Mapping{} : document->frontmatter;
    apply_field_updates(document->frontmatter, updates, clock);
    if (auto text = edited_in_place(head, before, document->frontmatter, new_body)) {
      return std::move(*text);
    }
  }
  // The fallback writes all entries from their values, so YAML comments and the original quoting
  // don't survive it.
  auto yaml_text = serialize_frontmatter(document->frontmatter);
  if (!yaml_text) {
    return std::unexpected(yaml_text.error());
  }
  return compose_markdown(*yaml_text, new_body);
}

// Writes the whole new text once.
std::expected<void, VaultError> rewrite(const std::string& path,
                                        std::span<const FieldUpdate> updates, bool edit_fields,
                                        const std::optional<std::string>& body,
                                        const Clock& clock) {
  // Reading and composing both have to succeed before the file is touched; either error leaves it
  // as it was.
  auto content = read_entity_file(path);
  if (!content) {
    return std::unexpected(content.error());
  }
  auto text = rewritten_text(path, *content, updates, edit_fields, body, clock);
  if (!text) {
    return std::unexpected(text.error());
  }
  return write_file_atomic(path, *text);
}

}  // namespace

std::expected<void, VaultError> update_frontmatter_fields(const std::string& path,
                                                          std::span<const FieldUpdate> updates,
                                                          const Clock& clock) {
  // The front matter is edited even for an empty span, which then renews just "updated-at" and,
  // where due, adds "completed-at".
  return rewrite(path, updates, /*edit_fields=*/true, std::nullopt, clock);
}

std::expected<void, VaultError> rewrite_entity_file(const std::string& path,
                                                    std::span<const FieldUpdate> updates,
                                                    const std::optional<std::string>& body,
                                                    const Clock& clock) {
  // With no updates the existing front matter keeps its bytes, timestamps included, and only the
  // body may change.
  return rewrite(path, updates, /*edit_fields=*/!updates.empty(), body, clock);
}

std::expected<RewrittenText, VaultError> rewritten_entity_text(
    const std::string& path, std::span<const FieldUpdate> updates,
    const std::optional<std::string>& body, const Clock& clock,
    const std::optional<std::string>& body_base) {
  auto content = read_entity_file(path);
  if (!content) {
    return std::unexpected(content.error());
  }
  auto text = rewritten_text(path, *content, updates, /*edit_fields=*/!updates.empty(), body, clock,
                             body_base);
  if (!text) {
    return std::unexpected(text.error());
  }
  // The content goes along so that update_entity_file can pass it as made_from, and the write can
  // tell whether the file still holds those bytes.
  return RewrittenText{std::move(*text), std::move(*content)};
}

bool is_temporary_file_name(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) {
    return false;
  }
  std::string_view uuid = name.substr(kTemporaryPrefix.size());
  // xxxxxxxx-xxxx-4xxx-Vxxx-xxxxxxxxxxxx in lower case, V one of 8, 9, a, b.
  if (uuid.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    char c = uuid[i];
    bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    // One comparison refuses both a missing hyphen at the four places and a stray one elsewhere.
    if (hyphen_place != (c == '-')) {
      return false;
    }
    if (!hyphen_place && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 opens the third group and holds the version, index 19 opens the fourth and holds the
  // variant. new_uuid makes random version 4 ids in lower case, so its names pass.
  return uuid[14] == '4' && std::string_view("89ab").find(uuid[19]) != std::string_view::npos;
}

std::size_t remove_leftover_temporary_files(const fs::path& directory,
                                            std::chrono::system_clock::duration min_age,
                                            std::chrono::system_clock::time_point now) {
  // Listed by name alone: most directories hold thousands of entries and none of ours.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  // A directory that can't be opened counts as having nothing to remove; no error is reported.
  if (!dir) {
    return 0;
  }
  // Younger files are kept, as a write may still be using them. With now at 1000 s and a minimum
  // age of 600 s the cutoff is 400: a file changed at 400 goes, one changed at 401 stays.
  const auto cutoff = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::seconds>(now - min_age));
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!is_temporary_file_name(entry->d_name)) {
      continue;
    }
    // No link followed: a link or a directory of that name is not ours.
    struct stat info {};
    // Looked up relative to the open directory, so the name refers to the directory being listed
    // even if its path changes meanwhile.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_mtim.tv_sec > cutoff) {
      continue;
    }
    // Only files really unlinked are counted; a failure is passed over and the listing goes on.
    if (::unlinkat(::dirfd(dir.get()), entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  return removed;
}

std::expected<void, VaultError> write_file_atomic(const fs::path& target,
                                                  std::string_view content) {
  // The explicit options argument selects the other overload. The flags of its failure are dropped
  // here, so callers that retry on them need that overload.
  auto written = write_file_atomic(target, content, AtomicWriteOptions{});
  if (!written) {
    return std::unexpected(std::move(written.error().error));
  }
  return {};
}

std::expected<void, AtomicWriteFailure> write_file_atomic(const fs::path& target,
                                                          std::string_view content,
                                                          const AtomicWriteOptions& options) {
  std::string shown = target.string();
  // A path such as "notes/" has no file name and is refused before any directory is created.
  if (target.empty() || !target.has_filename()) {
    return std::unexpected(AtomicWriteFailure{
        VaultError::ValidationError{"path", "Invalid path - no parent directory"}});
  }
  auto write_error = [&](std::string_view what, std::string_view why) {
    return AtomicWriteFailure{
        VaultError(VaultError::WriteError{shown, fmt::format("{}{}", what, why)})};
  };
  // A bare file name lives in the working directory.
  fs::path directory = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code error;
  // Missing parents are created too, and a directory that already exists is no error.
  fs::create_directories(directory, error);
  if (error) {
    return std::unexpected(write_error("Failed to create directory: ", error.message()));
  }
  // Placed beside the target because a rename can't cross file systems. Prefix and id together
  // form the name is_temporary_file_name accepts, so a file left by an interrupted write can be
  // found later.
  fs::path temporary = directory / (std::string(kTemporaryPrefix) + new_uuid());
  base::ReplaceOptions replace;
  replace.new_file = base::NewFileMode::from_umask;
  replace.exclusive = options.exclusive;
  replace.made_from = options.made_from;
  replace.before_publish = options.before_publish;
  auto replaced = base::replace_file(target, temporary, content, replace);
  if (replaced) {
    return {};
  }
  const base::ReplaceFailure& failure = replaced.error();
  // Each stage becomes an error text and, where the caller can act on it, a flag: name_taken leads
  // store_new_entity to the next name, target_changed leads update_entity_file to a new attempt,
  // and content_in_place makes both enter the entity in the cache despite the error.
  switch (failure.stage) {
    case base::ReplaceFailure::Stage::write:
      return std::unexpected(write_error("Failed to write temp file: ", errno_text(failure.error)));
    case base::ReplaceFailure::Stage::rename: {
      AtomicWriteFailure renamed =
          write_error("Failed to rename file: ", errno_text(failure.error));
      // EEXIST means a taken name only for an exclusive write; in other writes it stays a plain
      // error.
      renamed.name_taken = options.exclusive && failure.error == EEXIST;
      return std::unexpected(std::move(renamed));
    }
    case base::ReplaceFailure::Stage::target_changed: {
      AtomicWriteFailure changed = write_error("", "The file changed outside while it was written");
      changed.target_changed = true;
      return std::unexpected(std::move(changed));
    }
    case base::ReplaceFailure::Stage::sync:
      // Shares its message with sync_directory through the return after the switch, but leaves
      // content_in_place unset, so the callers don't change the cache.
      break;
    case base::ReplaceFailure::Stage::sync_directory: {
      AtomicWriteFailure unsynced =
          write_error("Failed to sync file to disk: ", errno_text(failure.error));
      unsynced.content_in_place = true;
      return std::unexpected(std::move(unsynced));
    }
  }
  return std::unexpected(write_error("Failed to sync file to disk: ", errno_text(failure.error)));
}

std::string format_timestamp(std::chrono::system_clock::time_point time) {
  // Floor rounds down before 1970 as well: half a second before the epoch gives 23:59:59 of the
  // day before, where a plain cast would round up to midnight.
  std::time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time));
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  // A four-digit year gives 20 characters, well within the buffer. The result is in UTC, as the
  // closing Z says.
  size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

std::string now_timestamp(const Clock& clock) {
  return format_timestamp(clock());
}

std::string to_wikilink(std::string_view text) {
  std::string_view trimmed = base::trim(text);
  // A finished link is only trimmed, so converting twice adds no second pair of brackets: "
  // [[Home]] " gives "[[Home]]", and "Home" gives the same.
  if (trimmed.size() >= 2 && trimmed.starts_with("[[") && trimmed.ends_with("]]")) {
    return std::string(trimmed);
  }
  return fmt::format("[[{}]]", trimmed);
}

std::string slugify(std::string_view title) {
  std::string slug;
  // Works byte by byte: characters outside ASCII and punctuation vanish without leaving a hyphen,
  // and separators never lead or double. "Plan: Q3_review!" becomes "plan-q3-review".
  for (char c : title) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug += c;
    } else if (c >= 'A' && c <= 'Z') {
      slug += static_cast<char>(c - 'A' + 'a');
    } else if ((c == ' ' || c == '_' || c == '-') && !slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (slug.ends_with('-')) {
    slug.pop_back();
  }
  // The slug is pure ASCII here, so the cut can't split a character, but it may leave a hyphen at
  // the end, which is trimmed again.
  if (slug.size() > 100) {
    slug.resize(100);
    while (slug.ends_with('-')) {
      slug.pop_back();
    }
  }
  // Titles that are empty or hold nothing usable, such as "!!!", still get a file name.
  return slug.empty() ? std::string("untitled") : slug;
}

std::string unique_file_path(const fs::path& directory, std::string_view slug) {
  // The answer holds only for this moment. store_new_entity therefore publishes exclusively and
  // asks for a name again when this one has been taken.
  auto is_free = [&](const std::string& name) {
    std::error_code error;
    return !fs::exists(directory / name, error);
  };
  std::string name = fmt::format("{}.md", slug);
  if (is_free(name)) {
    return name;
  }
  // With "plan.md" and "plan-1.md" present the answer is "plan-2.md". The result is a name without
  // its directory, which the caller joins.
  for (int n = 1; n <= 10000; ++n) {
    name = fmt::format("{}-{}.md", slug, n);
    if (is_free(name)) {
      return name;
    }
  }
  // Once all numbered names are taken a random id makes the name, and it isn't checked again.
  return fmt::format("{}-{}.md", slug, new_uuid());
}

std::string new_uuid() {
  uuid_t uuid;
  uuid_generate_random(uuid);
  // The text form has 36 characters, plus the terminating null.
  char text[37];
  uuid_unparse_lower(uuid, text);
  return std::string(text);
}

}  // namespace quorla::vault
