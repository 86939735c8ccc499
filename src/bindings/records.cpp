// The records of the command surface that no field table describes (the typed errors), and
// the registry that gathers every record the commands refer to.
#include <functional>
#include <initializer_list>
#include <string>

#include "src/bindings/type_description.h"

namespace quorla::bindings {

// Joins the lines with newlines and puts a space before each non-empty one, with no newline at the
// end: {"a", "", "b"} gives " a\n\n b", and an empty list gives an empty string.
std::string doc_text(std::initializer_list<const char*> lines) {
  std::string out;
  bool first = true;
  for (const char* line : lines) {
    if (!first)
      out += '\n';
    // Cleared for blank lines too, so a leading blank line still produces its newline: {"", "x"}
    // gives "\n x".
    first = false;
    if (*line != '\0')
      out += std::string(" ") + line;
  }
  return out;
}

namespace {

using T = TypeDesc;

std::string doc(std::initializer_list<const char*> lines) {
  return doc_text(lines);
}

FieldDesc field(std::string name, TypeDesc type, std::string text = {}) {
  return {std::move(name), std::move(type), std::move(text)};
}

// Builds a union whose variants are told apart by the value under the key "type". The three error
// records below all use it, so they share that key.
RecordDesc tagged(std::string name, std::string text, std::vector<VariantDesc> variants) {
  RecordDesc r;
  r.name = std::move(name);
  r.doc = std::move(text);
  r.shape = RecordDesc::Shape::tagged_union;
  r.tag_key = "type";
  r.variants = std::move(variants);
  return r;
}

RecordDesc vault_error() {
  // Every field of a vault error is text, so a variant needs only its field names; the fields get
  // no doc text of their own.
  auto text_fields = [](std::initializer_list<const char*> names) {
    std::vector<FieldDesc> out;
    for (const char* n : names)
      out.push_back(field(n, T::text()));
    return out;
  };
  // Written by hand, with no field table behind it. The handlers send these errors through
  // vault::vault_error_to_json, so a change to the names or fields it writes has to be repeated
  // here for the typed client to match.
  return tagged(
      "VaultError", doc({"Vault operation error types"}),
      {{"notConfigured", doc({"Vault not configured (no directories set in preferences)"}),
        text_fields({"message"})},
       {"fileNotFound", doc({"File does not exist"}), text_fields({"path"})},
       {"entityNotFound", doc({"Entity not found by ID"}), text_fields({"entity_type", "id"})},
       {"readError", doc({"Failed to read file"}), text_fields({"path", "message"})},
       {"writeError", doc({"Failed to write file"}), text_fields({"path", "message"})},
       {"parseError", doc({"Failed to parse frontmatter"}), text_fields({"path", "message"})},
       {"validationError", doc({"Validation failed"}), text_fields({"field", "message"})},
       {"watcherError", doc({"File watcher error"}), text_fields({"message"})},
       {"internal", doc({"Internal error"}), text_fields({"message"})},
       {"changedOutside",
        doc({"The note changed on disk since the text the update was made from; nothing was",
             "written, and `body` is what the file's body holds now"}),
        text_fields({"path", "body"})}});
}

// Variant names start with a capital here, unlike those of VaultError. They are part of what the
// client matches on, so the two styles should not be evened out on this side alone.
RecordDesc recovery_error() {
  return tagged(
      "RecoveryError", doc({"Error types for recovery operations (typed for frontend matching)"}),
      {{"FileNotFound", doc({"File does not exist (expected case, not a failure)"}), {}},
       {"ValidationError", doc({"Filename validation failed"}), {field("message", T::text())}},
       {"DataTooLarge", doc({"Data exceeds size limit"}), {field("max_bytes", T::u32())}},
       {"IoError", doc({"File system read/write error"}), {field("message", T::text())}},
       {"ParseError",
        doc({"JSON serialization/deserialization error"}),
        {field("message", T::text())}}});
}

RecordDesc cli_config_error() {
  return tagged("CliConfigError",
                doc({"Error types for CLI config operations (typed for frontend matching)"}),
                {{"HomeNotFound", doc({"Home directory could not be determined"}), {}},
                 {"FileNotFound",
                  doc({"~/.quorla.json does not exist (CLI not configured - not a real error)"}),
                  {}},
                 {"ReadError", doc({"Failed to read the file"}), {field("message", T::text())}},
                 {"ParseError", doc({"Failed to parse JSON"}), {field("message", T::text())}}});
}

}  // namespace

// Fallback for named types that carry no describe function. An unknown name yields a RecordDesc
// with an empty name, which RecordRegistry::enter takes as "no description".
RecordDesc describe_record(const std::string& name) {
  static const std::map<std::string, std::function<RecordDesc()>> builders = {
      {"VaultError", vault_error},
      {"RecoveryError", recovery_error},
      {"CliConfigError", cli_config_error},
  };
  auto it = builders.find(name);
  if (it == builders.end())
    return {};
  return it->second();
}

// Peels off nullable and list layers until it reaches a record or a plain type: nullable(list(X))
// takes two steps and then enters X. Plain types add nothing.
void collect_records(const TypeDesc& type, RecordRegistry& registry) {
  switch (type.kind) {
    case TypeDesc::Kind::nullable:
    case TypeDesc::Kind::list:
      collect_records(*type.inner, registry);
      return;
    case TypeDesc::Kind::record:
      registry.enter(type);
      return;
    default:
      return;
  }
}

void RecordRegistry::enter(const TypeDesc& type) {
  const std::string& name = type.record;
  // Keeps each record to one entry and also ends the recursion for records that refer to
  // themselves or to each other.
  if (records_.contains(name))
    return;
  RecordDesc desc = type.describe ? type.describe() : describe_record(name);
  if (desc.name.empty())
    return;
  // The name is listed before its fields are walked, so a record precedes those first met through
  // it: A with fields of types B and C gives A, B, C.
  order_.push_back(name);
  // Stored before the walk so that nested calls find the name. The reference is used while those
  // calls insert more records, so the container must keep references valid across insertions.
  auto& stored = records_.emplace(name, std::move(desc)).first->second;
  for (const auto& f : stored.fields)
    collect_records(f.type, *this);
  // Covers tagged unions, whose types sit in the variants. Enumeration variants have no fields and
  // add nothing.
  for (const auto& v : stored.variants)
    for (const auto& f : v.fields)
      collect_records(f.type, *this);
}

}  // namespace quorla::bindings
