#include "src/bindings/typescript.h"

#include <fmt/format.h>

#include <sstream>

namespace quorla::bindings {
namespace {

std::string ts_type(const TypeDesc& type) {
  switch (type.kind) {
    case TypeDesc::Kind::text:
      return "string";
    case TypeDesc::Kind::boolean:
      return "boolean";
    case TypeDesc::Kind::u32:
      return "number";
    case TypeDesc::Kind::nothing:
      return "null";
    case TypeDesc::Kind::any_json:
      return "JsonValue";
    case TypeDesc::Kind::nullable:
      return ts_type(*type.inner) + " | null";
    case TypeDesc::Kind::list: {
      std::string inner = ts_type(*type.inner);
      return type.inner->kind == TypeDesc::Kind::nullable ? "(" + inner + ")[]" : inner + "[]";
    }
    case TypeDesc::Kind::record:
      return type.record;
  }
  return "unknown";
}

// A doc comment from doc text whose lines each start with one blank.
void write_doc(std::ostringstream& out, const std::string& doc, const std::string& indent) {
  if (doc.empty())
    return;
  out << indent << "/**\n";
  std::istringstream lines(doc);
  std::string line;
  while (std::getline(lines, line)) {
    std::string escaped;
    for (size_t i = 0; i < line.size(); ++i) {
      // A "*/" inside a doc line would close the comment early.
      if (line[i] == '*' && i + 1 < line.size() && line[i + 1] == '/') {
        escaped += "*\\/";
        ++i;
      } else {
        escaped += line[i];
      }
    }
    out << indent << " *" << escaped << "\n";
  }
  out << indent << " */\n";
}

void write_record(std::ostringstream& out, const RecordDesc& record) {
  write_doc(out, record.doc, "");
  switch (record.shape) {
    case RecordDesc::Shape::record:
      out << "export type " << record.name << " = {\n";
      for (const FieldDesc& field : record.fields) {
        write_doc(out, field.doc, "  ");
        // The nullable fields of records the pages only send may be left out.
        bool optional = record.input && field.type.kind == TypeDesc::Kind::nullable;
        out << "  " << field.wire_name << (optional ? "?: " : ": ") << ts_type(field.type) << ";\n";
      }
      out << "};\n";
      return;
    case RecordDesc::Shape::enumeration: {
      out << "export type " << record.name << " =";
      for (const VariantDesc& variant : record.variants)
        out << "\n  | \"" << variant.tag << "\"";
      out << ";\n";
      return;
    }
    case RecordDesc::Shape::tagged_union:
      out << "export type " << record.name << " =\n";
      for (size_t i = 0; i < record.variants.size(); ++i) {
        const VariantDesc& variant = record.variants[i];
        write_doc(out, variant.doc, "  ");
        out << "  | { " << record.tag_key << ": \"" << variant.tag << "\"";
        for (const FieldDesc& field : variant.fields)
          out << "; " << field.wire_name << ": " << ts_type(field.type);
        out << " }" << (i + 1 == record.variants.size() ? ";" : "") << "\n";
      }
      return;
  }
}

void write_method(std::ostringstream& out, const CommandDesc& command) {
  write_doc(out, command.doc, "  ");
  std::string params;
  std::string keys;
  for (const ArgDesc& arg : command.args) {
    std::string param = camel_case(arg.name);
    if (!params.empty()) {
      params += ", ";
      keys += ", ";
    }
    params += param + (arg.required ? ": " : "?: ") + ts_type(arg.type);
    keys += arg.key == param ? arg.key : arg.key + ": " + param;
  }
  std::string call_args = command.args.empty() ? "" : ", argsOf({ " + keys + " })";
  std::string method = camel_case(command.name);
  if (command.error == ErrorKind::none) {
    out << fmt::format("  {}({}): Promise<{}> {{\n    return invoke<{}>(\"{}\"{});\n  }},\n",
                       method, params, ts_type(command.result), ts_type(command.result),
                       command.name, call_args);
    return;
  }
  std::string result = ts_type(command.result);
  std::string error = ts_type(error_type(command.error));
  out << fmt::format(
      "  {}({}): Envelope<{}, {}> {{\n    return enveloped<{}, {}>(\"{}\"{});\n  }},\n", method,
      params, result, error, result, error, command.name, call_args);
}

}  // namespace

std::string camel_case(const std::string& snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out += upper ? static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) : c;
    upper = false;
  }
  return out;
}

std::string generate_typescript(const CommandList& list) {
  std::ostringstream out;
  out << R"(// Generated from the native command table by `build/quorla-bindgen`; do not edit by hand.
// Regenerate with `make bindings`.

import { invoke } from "./ipc";

/** The answer of an enveloped command: its data, or the error value the native side sent. */
export type Result<T, E> = { status: "ok"; data: T } | { status: "error"; error: E };

/** Any JSON value. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

// Errors of the shell itself (an undecodable argument, an unknown command) arrive as texts for
// every command, so each error side also admits a text.
type Envelope<T, E> = Promise<Result<T, E | string>>;

// Leaves out what is undefined: the native side reads an absent key as an argument not given.
function argsOf(entries: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined));
}

// A rejection with an Error object means the call itself could not be carried out: rethrow it.
// Any other rejection value is the command's own error (or the shell's refusal text).
async function enveloped<T, E>(command: string, args: Record<string, unknown> = {}): Envelope<T, E> {
  try {
    return { status: "ok", data: await invoke<T>(command, args) };
  } catch (error) {
    if (error instanceof Error) throw error;
    return { status: "error", error: error as E | string };
  }
}

export const commands = {
)";
  for (const CommandDesc* command : list.entries)
    write_method(out, *command);
  out << "};\n\nexport type Commands = typeof commands;\n";
  for (const std::string& name : list.records.order()) {
    out << "\n";
    write_record(out, list.records.at(name));
  }
  return out.str();
}

}  // namespace quorla::bindings
