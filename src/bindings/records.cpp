// The named records of the command surface, with the doc texts the typed client carries.
#include <functional>
#include <initializer_list>
#include <string>

#include "src/bindings/type_description.h"

namespace quorla::bindings {

std::string doc_text(std::initializer_list<const char*> lines) {
  std::string out;
  bool first = true;
  for (const char* line : lines) {
    if (!first)
      out += '\n';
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

T opt_text() {
  return T::nullable(T::text());
}
T opt_texts() {
  return T::nullable(T::list(T::text()));
}

RecordDesc record(std::string name, std::string file, std::string text,
                  std::vector<FieldDesc> fields) {
  RecordDesc r;
  r.name = std::move(name);
  r.doc = std::move(text);
  r.location = {std::move(file), 0, 0};
  r.shape = RecordDesc::Shape::record;
  r.fields = std::move(fields);
  return r;
}

RecordDesc tagged(std::string name, std::string file, std::string text,
                  std::vector<VariantDesc> variants) {
  RecordDesc r;
  r.name = std::move(name);
  r.doc = std::move(text);
  r.location = {std::move(file), 0, 0};
  r.shape = RecordDesc::Shape::tagged_union;
  r.tag_key = "type";
  r.variants = std::move(variants);
  return r;
}

RecordDesc enumeration(std::string name, std::string text,
                       std::initializer_list<const char*> names) {
  RecordDesc r;
  r.name = std::move(name);
  r.doc = std::move(text);
  r.location = {"src/vault/entities", 0, 0};
  r.shape = RecordDesc::Shape::enumeration;
  for (const char* n : names)
    r.variants.push_back({n, {}, {}});
  return r;
}

const char* kIdDoc = " Unique identifier derived from file path";
const char* kBodyDoc = " Markdown body content (after frontmatter)";

RecordDesc task() {
  return record(
      "Task", "src/vault/entities",
      doc({"A task as handed to the user interface's typed client.",
           "Keys are camelCase for the TypeScript side."}),
      {field("id", T::text(), kIdDoc),
       field("path", T::text(), doc({"Absolute file path to the task"})),
       field("title", T::text(), doc({"Task title from frontmatter"})),
       field("status", T::named("TaskStatus"), doc({"Task status"})),
       field("createdAt", opt_text(), doc({"Creation date (ISO 8601)"})),
       field("updatedAt", opt_text(), doc({"Last update date (ISO 8601)"})),
       field("completedAt", opt_text(),
             doc({"Completion date (ISO 8601) - set when status becomes done/dropped"})),
       field("due", opt_text(), doc({"Due date/datetime (ISO 8601)"})),
       field("scheduled", opt_text(), doc({"Scheduled date (ISO 8601)"})),
       field("deferUntil", opt_text(), doc({"Defer until date (ISO 8601)"})),
       field("area", opt_text(), doc({"Area reference (WikiLink format, e.g., \"[[Work]]\")"})),
       field("project", opt_text(),
             doc({"Project reference (WikiLink format) - first element of projects array"})),
       field("body", T::text(), kBodyDoc)});
}

RecordDesc project() {
  return record(
      "Project", "src/vault/entities",
      doc({"A project as handed to the user interface's typed client."}),
      {field("id", T::text(), kIdDoc),
       field("path", T::text(), doc({"Absolute file path to the project"})),
       field("title", T::text(), doc({"Project title from frontmatter"})),
       field("status", T::nullable(T::named("ProjectStatus")),
             doc({"Project status (a project need not have one)"})),
       field("area", opt_text(), doc({"Area reference (WikiLink format)"})),
       field("startDate", opt_text(), doc({"Start date (ISO 8601)"})),
       field("endDate", opt_text(), doc({"End date (ISO 8601)"})),
       field("description", opt_text(), doc({"Short description"})),
       field("blockedBy", opt_texts(), doc({"Projects that block this one (WikiLink format)"})),
       field("body", T::text(), kBodyDoc)});
}

RecordDesc area() {
  return record("Area", "src/vault/entities",
                doc({"An area as handed to the user interface's typed client."}),
                {field("id", T::text(), kIdDoc),
                 field("path", T::text(), doc({"Absolute file path to the area"})),
                 field("title", T::text(), doc({"Area title from frontmatter"})),
                 field("status", T::nullable(T::named("AreaStatus")),
                       doc({"Area status (an area need not have one)"})),
                 field("areaType", opt_text(),
                       doc({"Area type, a free-form string (e.g., \"client\", \"life-area\")"})),
                 field("description", opt_text(), doc({"Short description"})),
                 field("body", T::text(), kBodyDoc)});
}

RecordDesc vault_error() {
  auto text_fields = [](std::initializer_list<const char*> names) {
    std::vector<FieldDesc> out;
    for (const char* n : names)
      out.push_back(field(n, T::text()));
    return out;
  };
  return tagged(
      "VaultError", "src/vault/error", doc({"Vault operation error types"}),
      {{"notConfigured", doc({"Vault not configured (no directories set in preferences)"}),
        text_fields({"message"})},
       {"fileNotFound", doc({"File does not exist"}), text_fields({"path"})},
       {"entityNotFound", doc({"Entity not found by ID"}), text_fields({"entity_type", "id"})},
       {"readError", doc({"Failed to read file"}), text_fields({"path", "message"})},
       {"writeError", doc({"Failed to write file"}), text_fields({"path", "message"})},
       {"parseError", doc({"Failed to parse frontmatter"}), text_fields({"path", "message"})},
       {"validationError", doc({"Validation failed"}), text_fields({"field", "message"})},
       {"watcherError", doc({"File watcher error"}), text_fields({"message"})},
       {"internal", doc({"Internal error"}), text_fields({"message"})}});
}

RecordDesc recovery_error() {
  return tagged(
      "RecoveryError", "src/types",
      doc({"Error types for recovery operations (typed for frontend matching)"}),
      {{"FileNotFound", doc({"File does not exist (expected case, not a failure)"}), {}},
       {"ValidationError", doc({"Filename validation failed"}), {field("message", T::text())}},
       {"DataTooLarge", doc({"Data exceeds size limit"}), {field("max_bytes", T::u32())}},
       {"IoError", doc({"File system read/write error"}), {field("message", T::text())}},
       {"ParseError",
        doc({"JSON serialization/deserialization error"}),
        {field("message", T::text())}}});
}

RecordDesc cli_config_error() {
  return tagged("CliConfigError", "src/types",
                doc({"Error types for CLI config operations (typed for frontend matching)"}),
                {{"HomeNotFound", doc({"Home directory could not be determined"}), {}},
                 {"FileNotFound",
                  doc({"~/.quorla.json does not exist (CLI not configured - not a real error)"}),
                  {}},
                 {"ReadError", doc({"Failed to read the file"}), {field("message", T::text())}},
                 {"ParseError", doc({"Failed to parse JSON"}), {field("message", T::text())}}});
}

RecordDesc app_preferences() {
  return record(
      "AppPreferences", "src/types",
      doc({"Application preferences that persist to disk.",
           "Only contains settings that should be saved between sessions."}),
      {field("theme", T::text()),
       field("quickPaneShortcut", opt_text(),
             doc({"Global shortcut for the quick pane (e.g., \"CommandOrControl+Shift+.\")",
                  "If None, uses the default shortcut"})),
       field("language", opt_text(),
             doc({"User's preferred language (e.g., \"en\", \"es\", \"de\")",
                  "If None, uses system locale detection"})),
       field("tasksDir", opt_text(), doc({"Directory containing task files"})),
       field("areasDir", opt_text(), doc({"Directory containing area files"})),
       field("projectsDir", opt_text(), doc({"Directory containing project files"})),
       field("ignore", opt_texts(),
             doc({"File-name patterns to ignore when scanning the vault directories"})),
       field("showObsidianFeatures", T::nullable(T::boolean()),
             doc({"Show features of the Obsidian note application (Open in Obsidian and the like)",
                  "Set when the vault directories lie inside an Obsidian vault"})),
       field("permanentDeleteTasks", T::nullable(T::boolean()),
             doc({"If true, task files are deleted permanently with no recovery option",
                  "If false or None, tasks are moved to the OS trash"}))});
}

}  // namespace

RecordDesc describe_record(const std::string& name) {
  static const std::map<std::string, std::function<RecordDesc()>> builders = {
      {"Task", task},
      {"Project", project},
      {"Area", area},
      {"TaskStatus",
       [] {
         return enumeration(
             "TaskStatus", doc({"The statuses a task can have"}),
             {"inbox", "icebox", "ready", "in-progress", "blocked", "dropped", "done"});
       }},
      {"ProjectStatus",
       [] {
         return enumeration("ProjectStatus", doc({"The statuses a project can have"}),
                            {"planning", "ready", "blocked", "in-progress", "paused", "done"});
       }},
      {"AreaStatus",
       [] {
         return enumeration(
             "AreaStatus",
             doc({"The statuses an area can have",
                  "Unlike tasks/projects, area status is for visibility only (active vs hidden)."}),
             {"active", "archived"});
       }},
      {"VaultError", vault_error},
      {"RecoveryError", recovery_error},
      {"CliConfigError", cli_config_error},
      {"AppPreferences", app_preferences},
      {"CliConfig",
       [] {
         return record(
             "CliConfig", "src/types",
             doc({"Config read from CLI's ~/.quorla.json",
                  "Note: CLI uses camelCase field names (tasksDir, areasDir, projectsDir)"}),
             {field("tasksDir", opt_text()), field("areasDir", opt_text()),
              field("projectsDir", opt_text()), field("ignore", opt_texts())});
       }},
      {"DummyVaultPaths",
       [] {
         return record("DummyVaultPaths", "src/types",
                       doc({"Paths to dummy vault for development testing"}),
                       {field("tasksDir", T::text()), field("areasDir", T::text()),
                        field("projectsDir", T::text())});
       }},
      {"CreateTaskOptions",
       [] {
         return record(
             "CreateTaskOptions", "src/vault/entities", doc({"Options for creating a new task"}),
             {field("title", opt_text()), field("status", T::nullable(T::named("TaskStatus"))),
              field("projectId", opt_text()), field("areaId", opt_text()),
              field("scheduled", opt_text()), field("due", opt_text()),
              field("deferUntil", opt_text())});
       }},
      {"CreateProjectOptions",
       [] {
         return record(
             "CreateProjectOptions", "src/vault/entities",
             doc({"Options for creating a new project"}),
             {field("title", T::text()), field("status", T::nullable(T::named("ProjectStatus"))),
              field("areaId", opt_text()), field("description", opt_text()),
              field("startDate", opt_text()), field("endDate", opt_text())});
       }},
      {"TaskUpdate",
       [] {
         return record(
             "TaskUpdate", "src/vault/entities", doc({"Fields that can be updated on a task"}),
             {field("id", T::text(), doc({"Task ID (required to identify which task to update)"})),
              field("title", opt_text(), doc({"New title (if provided)"})),
              field("status", T::nullable(T::named("TaskStatus")),
                    doc({"New status (if provided)"})),
              field("project", opt_text(),
                    doc({"New project reference (if provided, empty string to clear)"})),
              field("area", opt_text(),
                    doc({"New area reference (if provided, empty string to clear)"})),
              field("scheduled", opt_text(),
                    doc({"New scheduled date (if provided, empty string to clear)"})),
              field("due", opt_text(), doc({"New due date (if provided, empty string to clear)"})),
              field("deferUntil", opt_text(),
                    doc({"New defer-until date (if provided, empty string to clear)"})),
              field("body", opt_text(), doc({"New body content (if provided)"}))});
       }},
      {"ProjectUpdate",
       [] {
         return record(
             "ProjectUpdate", "src/vault/entities",
             doc({"Fields that can be updated on a project"}),
             {field("id", T::text()), field("title", opt_text()),
              field("status", T::nullable(T::named("ProjectStatus"))), field("area", opt_text()),
              field("description", opt_text()), field("startDate", opt_text()),
              field("endDate", opt_text()), field("body", opt_text())});
       }},
  };
  auto it = builders.find(name);
  if (it == builders.end())
    return {};
  return it->second();
}

void collect_records(const TypeDesc& type, RecordRegistry& registry) {
  switch (type.kind) {
    case TypeDesc::Kind::nullable:
    case TypeDesc::Kind::list:
      collect_records(*type.inner, registry);
      return;
    case TypeDesc::Kind::record:
      registry.enter(type.record);
      return;
    default:
      return;
  }
}

void RecordRegistry::enter(const std::string& name) {
  if (records_.contains(name))
    return;
  RecordDesc desc = describe_record(name);
  if (desc.name.empty())
    return;
  order_.push_back(name);
  auto& stored = records_.emplace(name, std::move(desc)).first->second;
  for (const auto& f : stored.fields)
    collect_records(f.type, *this);
  for (const auto& v : stored.variants)
    for (const auto& f : v.fields)
      collect_records(f.type, *this);
}

}  // namespace quorla::bindings
