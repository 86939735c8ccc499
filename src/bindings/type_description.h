// Typed descriptions of the command surface: the types of arguments and results, and the
// registry of named records that they refer to. A bindings generator turns them into the
// pages' typed client. Records with a field table are described from it (described.h).
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorla::bindings {

struct RecordDesc;

struct TypeDesc {
  enum class Kind { text, boolean, u32, nothing, any_json, nullable, list, record };
  Kind kind = Kind::nothing;
  std::shared_ptr<const TypeDesc> inner;  // nullable and list
  std::string record;                     // the named record, for Kind::record
  // The record's description where a field table gives it; else it is looked up by name.
  RecordDesc (*describe)() = nullptr;

  static TypeDesc text() { return {Kind::text}; }
  static TypeDesc boolean() { return {Kind::boolean}; }
  static TypeDesc u32() { return {Kind::u32}; }
  static TypeDesc nothing() { return {Kind::nothing}; }
  static TypeDesc any_json() { return {Kind::any_json}; }
  static TypeDesc named(std::string name) { return {Kind::record, nullptr, std::move(name)}; }
  static TypeDesc nullable(TypeDesc of) {
    return {Kind::nullable, std::make_shared<const TypeDesc>(std::move(of)), {}};
  }
  static TypeDesc list(TypeDesc of) {
    return {Kind::list, std::make_shared<const TypeDesc>(std::move(of)), {}};
  }
};

struct FieldDesc {
  std::string wire_name;
  TypeDesc type;
  std::string doc;
};

// A variant of a tagged union: a plain name (for enumerations) or a tag with fields.
struct VariantDesc {
  std::string tag;
  std::string doc;
  std::vector<FieldDesc> fields;
};

struct RecordDesc {
  enum class Shape { record, tagged_union, enumeration };
  std::string name;
  std::string doc;
  Shape shape = Shape::record;
  bool input = false;                 // the pages only send it: nullable fields may be left out
  std::vector<FieldDesc> fields;      // Shape::record
  std::string tag_key;                // Shape::tagged_union
  std::vector<VariantDesc> variants;  // tagged_union and enumeration
};

// Named records by name, each entered once however many descriptions refer to it.
class RecordRegistry {
 public:
  bool contains(const std::string& name) const { return records_.contains(name); }
  const RecordDesc& at(const std::string& name) const { return records_.at(name); }
  // Enters the record and, recursively, every record its fields refer to.
  void enter(const TypeDesc& type);
  // Names in the order they were first entered.
  const std::vector<std::string>& order() const { return order_; }

 private:
  std::map<std::string, RecordDesc> records_;
  std::vector<std::string> order_;
};

// Doc text from comment lines: each line keeps the one blank that follows the comment marker,
// and an empty comment line stays an empty line.
std::string doc_text(std::initializer_list<const char*> lines);

// The description of a named record of the command surface that no field table describes (the
// typed errors); empty name when unknown.
RecordDesc describe_record(const std::string& name);

// Every named record that `type` refers to, directly or through nullable/list.
void collect_records(const TypeDesc& type, RecordRegistry& registry);

}  // namespace quorla::bindings
