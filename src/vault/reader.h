// The entity file reader: one Markdown file of the vault (YAML front matter and a body) becomes a
// Task, Project or Area, or a VaultError carrying the path exactly as given. It keeps no state,
// logs nothing, never writes, and is safe to call from many threads at once.
#pragma once

#include "base/utf8.h"
#include "src/vault/entities.h"
#include "src/vault/error.h"
#include "src/vault/yaml.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorla::vault {

// A file split at its front-matter block.
struct SplitText {
  // The text between the opening and the closing "---" lines with white space trimmed from both
  // ends (possibly empty); nothing when the file has no opening line, no closing line, or is at
  // most three bytes long.
  std::optional<std::string> yaml;
  // The lines after the closing line (or after the opening line when the block is never closed,
  // or every line when there is no opening line), each without its line ending, joined with
  // single line feeds, with the line feeds at the start removed. Empty for files of at most
  // three bytes.
  std::string body;
  bool operator==(const SplitText&) const = default;
};

// The opening and closing lines are "---" followed by nothing but white space; a byte-order mark,
// an empty line or a blank before the first line's hyphens means there is no front matter.
SplitText split_frontmatter(std::string_view text);

// The body as the file holds it, byte for byte: everything after the closing line, or the whole
// text when there is no closed front matter. An update that keeps the body writes these bytes.
std::string_view body_bytes(std::string_view text);

// 16 lower-case hexadecimal digits of XXH64 (seed 0) over the path's bytes, exactly as given.
std::string entity_id_from_path(std::string_view path);

// The whole file as UTF-8 text: FileNotFound when it does not exist, ReadError (with the
// failure's text) for every other failure, invalid UTF-8 and non-regular files included.
std::expected<std::string, VaultError> read_entity_file(std::string_view path);

// Read the file at `path` and build the entity; errors are FileNotFound, ReadError, ParseError.
std::expected<Task, VaultError> parse_task_file(std::string_view path);
std::expected<Project, VaultError> parse_project_file(std::string_view path);
std::expected<Area, VaultError> parse_area_file(std::string_view path);

// What the file readers on one thread reuse from one file to the next: the buffer the file is
// read into and the YAML parser. Use by one thread at a time; results are the same without it.
struct ReadScratch {
  std::string text;
  yaml::ParserScratch parser;
};
std::expected<Task, VaultError> parse_task_file(std::string_view path, ReadScratch& scratch);
std::expected<Project, VaultError> parse_project_file(std::string_view path, ReadScratch& scratch);
std::expected<Area, VaultError> parse_area_file(std::string_view path, ReadScratch& scratch);

// The same from a file's text already in memory; `path` gives the id and the record's path.
// Text that is not valid UTF-8 is a ReadError, as it is for a file.
std::expected<Task, VaultError> parse_task_text(std::string_view text, std::string_view path);
std::expected<Project, VaultError> parse_project_text(std::string_view text, std::string_view path);
std::expected<Area, VaultError> parse_area_text(std::string_view text, std::string_view path);

// The record readers over a parsed front matter: a mapping read by key (unknown keys skipped
// with their values), or a sequence giving every field by position. The error text says what
// failed (type, length, missing field, unknown variant); the file reader drops it.
// The record holds the front matter's fields; its id, path and body stay empty.
std::expected<Task, std::string> read_task_frontmatter(const yaml::Value& value);
std::expected<Project, std::string> read_project_frontmatter(const yaml::Value& value);
std::expected<Area, std::string> read_area_frontmatter(const yaml::Value& value);

// True when the bytes are well-formed UTF-8.
using base::is_valid_utf8;

}  // namespace quorla::vault
