// The writing side of the vault's file format: split a file into its front matter and body, edit
// the front matter by rule, write it back as YAML in one fixed layout, and replace files
// atomically. Every text the writer emits reads back unchanged through the entity file reader.
// Nothing here logs, takes a lock or keeps state between calls.
#pragma once

#include "src/vault/error.h"
#include "src/vault/yaml.h"

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorla::vault {

// The source of "now" for timestamps; tests give a fixed one.
using Clock = std::function<std::chrono::system_clock::time_point()>;
Clock system_clock();

// An entity file's front matter as an ordered mapping, and the body after it.
struct FrontmatterDocument {
  yaml::Mapping frontmatter;
  std::string body;
};

// One change of `update_frontmatter_fields`: a value sets the key, none (or, but for "title", an
// empty text) removes it.
struct FieldUpdate {
  std::string key;
  std::optional<std::string> value;
};

// Ordered-mapping edits on text keys: setting an existing key replaces its value in place, a new
// key is appended; removing a key moves the last entry into its place.
void frontmatter_set(yaml::Mapping& mapping, std::string_view key, yaml::Value value);
// True when the key was there.
bool frontmatter_remove(yaml::Mapping& mapping, std::string_view key);

// Splits a file's text; a text without front matter gives an empty mapping and the whole text as
// body. Fails with ParseError, path "(content)", when the front matter is not one YAML mapping.
std::expected<FrontmatterDocument, VaultError> parse_frontmatter(std::string_view content);

// The mapping as block-style YAML ending in a line break ("{}" and a line break when empty).
// Fails with Internal when a text is not valid UTF-8 or a key is a list or a mapping.
std::expected<std::string, VaultError> serialize_frontmatter(const yaml::Mapping& frontmatter);

// "---", the YAML text, "---", then the body as given.
std::string compose_markdown(std::string_view yaml_text, std::string_view body);

// Applies `updates` in order to the file at `path`, refreshes "updated-at", adds "completed-at"
// once the status is done or dropped, and rewrites the file atomically. The bytes after the
// front matter's closing line (for a file without front matter, its whole text) stay as they are.
std::expected<void, VaultError> update_frontmatter_fields(const std::string& path,
                                                          std::span<const FieldUpdate> updates,
                                                          const Clock& clock = system_clock());

// One update of an entity file in a single atomic write: `updates`, when there are any, applied
// as update_frontmatter_fields applies them, and the body replaced by `body` when one is given
// (fitted into the old body's frame, body_frame.h, so that the file reads back as `body`), else
// kept byte for byte. Without updates the front matter keeps its bytes ("updated-at" included);
// a file without one gets one in the writer's form.
std::expected<void, VaultError> rewrite_entity_file(const std::string& path,
                                                    std::span<const FieldUpdate> updates,
                                                    const std::optional<std::string>& body,
                                                    const Clock& clock = system_clock());

// A new text of an entity file and the file's bytes it was made from.
struct RewrittenText {
  std::string text;
  std::string made_from;
};

// The whole text rewrite_entity_file would write, read from the file and edited, without
// writing it: a caller checks it before anything on disk changes, and publishes it only over
// `made_from`. With a new body and its `body_base` (body_base.h), a file whose body is no longer
// the text the new one was made from gives ChangedOutside with the body it holds now, judged on
// the very bytes the new text is made from.
std::expected<RewrittenText, VaultError> rewritten_entity_text(
    const std::string& path, std::span<const FieldUpdate> updates,
    const std::optional<std::string>& body, const Clock& clock = system_clock(),
    const std::optional<std::string>& body_base = std::nullopt);

// The temporary files of write_file_atomic are named ".tmp-" and a new random version-4 UUID in
// its lower-case hyphenated form.
inline constexpr std::string_view kTemporaryPrefix = ".tmp-";

// Writes `content` to a temporary file beside `target`, flushes it to the disk, gives it the
// target's mode and owner (a new file gets 0666 less the umask), renames it over `target` and
// flushes the directory. On failure the target is untouched and the temporary file is gone.
std::expected<void, VaultError> write_file_atomic(const std::filesystem::path& target,
                                                  std::string_view content);

// How write_file_atomic publishes the file, and what it calls on the way.
struct AtomicWriteOptions {
  // A new file under a name that nothing holds: a file another program made under that name
  // meanwhile stays as it is, and the write fails with `name_taken`.
  bool exclusive = false;
  // Given, the content takes the target's place only while the target holds these bytes (the
  // ones it was made from); otherwise the write fails with `target_changed`. Must outlive the
  // call.
  std::optional<std::string_view> made_from;
  // Called once the content is flushed, right before it takes the target's name.
  std::function<void()> before_publish;
};

// A failed write_file_atomic, and where it left the target.
struct AtomicWriteFailure {
  VaultError error;
  // Only the directory's flush after the rename failed: the target holds the new content.
  bool content_in_place = false;
  // An exclusive write found its name taken: nothing of it is on disk.
  bool name_taken = false;
  // The target no longer held `made_from`: another program's version stays in place and
  // nothing of this write is on disk.
  bool target_changed = false;
};

std::expected<void, AtomicWriteFailure> write_file_atomic(const std::filesystem::path& target,
                                                          std::string_view content,
                                                          const AtomicWriteOptions& options);

// True for exactly the names write_file_atomic gives its temporary files.
bool is_temporary_file_name(std::string_view name);

// How old a temporary file must be before it counts as left behind by a write that was cut off
// (a crash, a kill, a power loss); a younger one may belong to a write in progress.
inline constexpr std::chrono::minutes kLeftoverTemporaryAge{5};

// Removes the regular files of `directory` (not of its subdirectories) that are named as
// write_file_atomic's temporary files and were last changed at least `min_age` before `now`.
// Answers how many it removed; a directory that cannot be listed has none.
std::size_t remove_leftover_temporary_files(
    const std::filesystem::path& directory,
    std::chrono::system_clock::duration min_age = kLeftoverTemporaryAge,
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// UTC "%Y-%m-%dT%H:%M:%SZ", whole seconds.
std::string format_timestamp(std::chrono::system_clock::time_point time);
std::string now_timestamp(const Clock& clock = system_clock());

// The trimmed text between "[[" and "]]", unless it already is a wikilink.
std::string to_wikilink(std::string_view text);

// A file-name stem of a-z, 0-9 and single inner "-", at most 100 characters, "untitled" when
// nothing is left.
std::string slugify(std::string_view title);

// "<slug>.md", else the first free "<slug>-<n>.md" for n up to 10000, else "<slug>-<uuid>.md".
std::string unique_file_path(const std::filesystem::path& directory, std::string_view slug);

// A new random version-4 UUID, lower-case and hyphenated.
std::string new_uuid();

}  // namespace quorla::vault
