#include "src/vault/entities.h"

#include <array>

namespace quorla::vault {
namespace {

constexpr std::array<std::string_view, 7> kTaskStatusNames = {
    "inbox", "icebox", "ready", "in-progress", "blocked", "dropped", "done"};
constexpr std::array<std::string_view, 6> kProjectStatusNames = {"planning",    "ready",  "blocked",
                                                                 "in-progress", "paused", "done"};
constexpr std::array<std::string_view, 2> kAreaStatusNames = {"active", "archived"};

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  std::string text = "unknown variant `";
  text += name;
  text += "`, expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      text += ", ";
    text += '`';
    text += names[i];
    text += '`';
  }
  return text;
}

template <typename Status>
std::expected<Status, std::string> status_from_name(std::string_view name,
                                                    std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name)
      return static_cast<Status>(i);
  }
  return std::unexpected(unknown_variant(name, names));
}

template <typename T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
  if (!value)
    return nullptr;
  nlohmann::ordered_json json = *value;
  return json;
}

// The JSON string of a text as dump() writes it (no \u escapes above 0x1f), or false when the
// text is not well-formed UTF-8 (overlong forms, surrogates and code points above U+10FFFF
// included), which dump() would refuse.
bool append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  auto flush = [&] { out.append(text.data() + run, i - run); };
  auto continuation = [&](std::size_t at, unsigned char low, unsigned char high) {
    return at < size && bytes[at] >= low && bytes[at] <= high;
  };
  while (i < size) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c < 0x80) {
      if (c == '"' || c == '\\') {
        flush();
        out += '\\';
        out += static_cast<char>(c);
        run = ++i;
      } else {
        ++i;
      }
      continue;
    }
    if (c < 0x20) {
      flush();
      switch (c) {
        case '\b':
          out += "\\b";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xf];
      }
      run = ++i;
      continue;
    }
    std::size_t length = 0;
    if (c >= 0xc2 && c <= 0xdf) {
      length = continuation(i + 1, 0x80, 0xbf) ? 2 : 0;
    } else if (c >= 0xe0 && c <= 0xef) {
      const unsigned char low = c == 0xe0 ? 0xa0 : 0x80;
      const unsigned char high = c == 0xed ? 0x9f : 0xbf;
      length = continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xbf) ? 3 : 0;
    } else if (c >= 0xf0 && c <= 0xf4) {
      const unsigned char low = c == 0xf0 ? 0x90 : 0x80;
      const unsigned char high = c == 0xf4 ? 0x8f : 0xbf;
      length = continuation(i + 1, low, high) && continuation(i + 2, 0x80, 0xbf) &&
                       continuation(i + 3, 0x80, 0xbf)
                   ? 4
                   : 0;
    }
    if (length == 0)
      return false;
    i += length;
  }
  flush();
  out += '"';
  return true;
}

bool append_optional(std::string& out, const std::optional<std::string>& value) {
  if (!value) {
    out += "null";
    return true;
  }
  return append_string(out, *value);
}

template <typename Status>
void append_status(std::string& out, const std::optional<Status>& status,
                   std::string_view (*name)(Status)) {
  if (!status) {
    out += "null";
    return;
  }
  // Status names need no escaping.
  out += '"';
  out += name(*status);
  out += '"';
}

bool append_list(std::string& out, const std::optional<std::vector<std::string>>& list) {
  if (!list) {
    out += "null";
    return true;
  }
  out += '[';
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i > 0)
      out += ',';
    if (!append_string(out, (*list)[i]))
      return false;
  }
  out += ']';
  return true;
}

std::size_t text_size(const std::optional<std::string>& value) {
  return value ? value->size() : 0;
}

// Room for the keys and punctuation of one record besides its texts.
constexpr std::size_t kRecordOverhead = 224;

std::size_t estimated_size(const Task& t) {
  return kRecordOverhead + t.id.size() + t.path.size() + t.title.size() + t.body.size() +
         text_size(t.created_at) + text_size(t.updated_at) + text_size(t.completed_at) +
         text_size(t.due) + text_size(t.scheduled) + text_size(t.defer_until) + text_size(t.area) +
         text_size(t.project);
}
std::size_t estimated_size(const Project& p) {
  return kRecordOverhead + p.id.size() + p.path.size() + p.title.size() + p.body.size() +
         text_size(p.area) + text_size(p.start_date) + text_size(p.end_date) +
         text_size(p.description);
}
std::size_t estimated_size(const Area& a) {
  return kRecordOverhead + a.id.size() + a.path.size() + a.title.size() + a.body.size() +
         text_size(a.area_type) + text_size(a.description);
}

template <typename Record>
bool append_records(std::string& out, const std::vector<Record>& records) {
  std::size_t size = 2;
  for (const auto& record : records)
    size += estimated_size(record);
  out.reserve(out.size() + size);
  out += '[';
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0)
      out += ',';
    if (!append_json(out, records[i]))
      return false;
  }
  out += ']';
  return true;
}

}  // namespace

bool append_json(std::string& out, const Task& t) {
  out += "{\"id\":";
  bool ok = append_string(out, t.id);
  out += ",\"path\":";
  ok = ok && append_string(out, t.path);
  out += ",\"title\":";
  ok = ok && append_string(out, t.title);
  out += ",\"status\":";
  append_status(out, std::optional(t.status), task_status_name);
  out += ",\"createdAt\":";
  ok = ok && append_optional(out, t.created_at);
  out += ",\"updatedAt\":";
  ok = ok && append_optional(out, t.updated_at);
  out += ",\"completedAt\":";
  ok = ok && append_optional(out, t.completed_at);
  out += ",\"due\":";
  ok = ok && append_optional(out, t.due);
  out += ",\"scheduled\":";
  ok = ok && append_optional(out, t.scheduled);
  out += ",\"deferUntil\":";
  ok = ok && append_optional(out, t.defer_until);
  out += ",\"area\":";
  ok = ok && append_optional(out, t.area);
  out += ",\"project\":";
  ok = ok && append_optional(out, t.project);
  out += ",\"body\":";
  ok = ok && append_string(out, t.body);
  out += '}';
  return ok;
}

bool append_json(std::string& out, const Project& p) {
  out += "{\"id\":";
  bool ok = append_string(out, p.id);
  out += ",\"path\":";
  ok = ok && append_string(out, p.path);
  out += ",\"title\":";
  ok = ok && append_string(out, p.title);
  out += ",\"status\":";
  append_status(out, p.status, project_status_name);
  out += ",\"area\":";
  ok = ok && append_optional(out, p.area);
  out += ",\"startDate\":";
  ok = ok && append_optional(out, p.start_date);
  out += ",\"endDate\":";
  ok = ok && append_optional(out, p.end_date);
  out += ",\"description\":";
  ok = ok && append_optional(out, p.description);
  out += ",\"blockedBy\":";
  ok = ok && append_list(out, p.blocked_by);
  out += ",\"body\":";
  ok = ok && append_string(out, p.body);
  out += '}';
  return ok;
}

bool append_json(std::string& out, const Area& a) {
  out += "{\"id\":";
  bool ok = append_string(out, a.id);
  out += ",\"path\":";
  ok = ok && append_string(out, a.path);
  out += ",\"title\":";
  ok = ok && append_string(out, a.title);
  out += ",\"status\":";
  append_status(out, a.status, area_status_name);
  out += ",\"areaType\":";
  ok = ok && append_optional(out, a.area_type);
  out += ",\"description\":";
  ok = ok && append_optional(out, a.description);
  out += ",\"body\":";
  ok = ok && append_string(out, a.body);
  out += '}';
  return ok;
}

bool append_json(std::string& out, const std::vector<Task>& tasks) {
  return append_records(out, tasks);
}
bool append_json(std::string& out, const std::vector<Project>& projects) {
  return append_records(out, projects);
}
bool append_json(std::string& out, const std::vector<Area>& areas) {
  return append_records(out, areas);
}

std::span<const std::string_view> task_status_names() {
  return kTaskStatusNames;
}
std::span<const std::string_view> project_status_names() {
  return kProjectStatusNames;
}
std::span<const std::string_view> area_status_names() {
  return kAreaStatusNames;
}

std::string_view task_status_name(TaskStatus status) {
  return kTaskStatusNames.at(static_cast<std::size_t>(status));
}
std::string_view project_status_name(ProjectStatus status) {
  return kProjectStatusNames.at(static_cast<std::size_t>(status));
}
std::string_view area_status_name(AreaStatus status) {
  return kAreaStatusNames.at(static_cast<std::size_t>(status));
}

std::expected<TaskStatus, std::string> task_status_from_name(std::string_view name) {
  return status_from_name<TaskStatus>(name, kTaskStatusNames);
}
std::expected<ProjectStatus, std::string> project_status_from_name(std::string_view name) {
  return status_from_name<ProjectStatus>(name, kProjectStatusNames);
}
std::expected<AreaStatus, std::string> area_status_from_name(std::string_view name) {
  return status_from_name<AreaStatus>(name, kAreaStatusNames);
}

void to_json(nlohmann::ordered_json& json, TaskStatus status) {
  json = std::string(task_status_name(status));
}
void to_json(nlohmann::ordered_json& json, ProjectStatus status) {
  json = std::string(project_status_name(status));
}
void to_json(nlohmann::ordered_json& json, AreaStatus status) {
  json = std::string(area_status_name(status));
}

nlohmann::ordered_json task_to_json(const Task& task) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = task.id;
  json["path"] = task.path;
  json["title"] = task.title;
  json["status"] = task.status;
  json["createdAt"] = optional_json(task.created_at);
  json["updatedAt"] = optional_json(task.updated_at);
  json["completedAt"] = optional_json(task.completed_at);
  json["due"] = optional_json(task.due);
  json["scheduled"] = optional_json(task.scheduled);
  json["deferUntil"] = optional_json(task.defer_until);
  json["area"] = optional_json(task.area);
  json["project"] = optional_json(task.project);
  json["body"] = task.body;
  return json;
}

nlohmann::ordered_json project_to_json(const Project& project) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = project.id;
  json["path"] = project.path;
  json["title"] = project.title;
  json["status"] = optional_json(project.status);
  json["area"] = optional_json(project.area);
  json["startDate"] = optional_json(project.start_date);
  json["endDate"] = optional_json(project.end_date);
  json["description"] = optional_json(project.description);
  json["blockedBy"] = optional_json(project.blocked_by);
  json["body"] = project.body;
  return json;
}

nlohmann::ordered_json area_to_json(const Area& area) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["id"] = area.id;
  json["path"] = area.path;
  json["title"] = area.title;
  json["status"] = optional_json(area.status);
  json["areaType"] = optional_json(area.area_type);
  json["description"] = optional_json(area.description);
  json["body"] = area.body;
  return json;
}

void to_json(nlohmann::ordered_json& json, const Task& task) {
  json = task_to_json(task);
}
void to_json(nlohmann::ordered_json& json, const Project& project) {
  json = project_to_json(project);
}
void to_json(nlohmann::ordered_json& json, const Area& area) {
  json = area_to_json(area);
}

}  // namespace quorla::vault
