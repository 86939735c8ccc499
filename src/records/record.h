// Each record of the app described once: a table of its fields (the C++ member, the JSON key,
// the front-matter key where the record is read from a file, whether reading needs it, and the
// doc text of the typed client), in declaration order. The JSON writer, the record readers, the
// command-argument decoder and the TypeScript bindings all walk these tables, so a field added to
// a record's table reaches every one of them.
//
// A record type R is described by specialising RecordTraits<R>:
//   static constexpr std::string_view name = "Task";        // the TypeScript name
//   static constexpr std::string_view read_name = "...";   // optional: the name errors give
//   static constexpr std::string_view doc = "...";
//   static constexpr Source source = Source::json;          // where it is read from
//   static constexpr bool input = false;                    // the pages only send it
//   static constexpr auto fields = std::tuple{field<&R::member>(...), ...};
// An enumeration E (statuses) by specialising EnumTraits<E> with its name, doc and names.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorla::records {

// Whether reading the record needs the field.
enum class Need {
  optional,  // absent (or null where the type allows it) leaves the member as it was
  required,  // absent is "missing field `key`"
  not_read,  // written only: no reader takes it (an entity's id, path and body)
};

// How a field's value is read where it differs from the member's type.
enum class Read {
  as_is,
  first_of_texts,  // a list of texts, of which the member keeps the first (a task's projects)
};

// Where a record is read from: the keys a reader matches.
enum class Source {
  json,  // the JSON keys: command arguments and the app's own JSON files
  file,  // the front-matter keys of an entity file
};

template <typename R, typename M>
struct Field {
  using Record = R;
  using Member = M;
  std::string_view name;  // the member's name, for debug texts
  M R::*member;
  std::string_view key;  // the JSON key
  Need need = Need::optional;
  std::string_view file_key = {};  // the front-matter key, for records read from files
  Read read = Read::as_is;
  std::string_view doc = {};  // doc text of the typed client: lines each starting with a blank
};

template <typename T>
struct MemberPointer;
template <typename R, typename M>
struct MemberPointer<M R::*> {
  using Record = R;
  using Member = M;
};

template <auto Member>
using FieldFor = Field<typename MemberPointer<decltype(Member)>::Record,
                       typename MemberPointer<decltype(Member)>::Member>;

// A field read from JSON under `key`.
template <auto Member>
constexpr FieldFor<Member> field(std::string_view name, std::string_view key,
                                 Need need = Need::optional, std::string_view doc = {}) {
  return FieldFor<Member>{name, Member, key, need, {}, Read::as_is, doc};
}

// A field of an entity: written under `key`, read from the front matter under `file_key`.
template <auto Member>
constexpr FieldFor<Member> entity_field(std::string_view name, std::string_view key,
                                        std::string_view file_key, Need need = Need::optional,
                                        std::string_view doc = {}, Read read = Read::as_is) {
  return FieldFor<Member>{name, Member, key, need, file_key, read, doc};
}

// A field that is written but never read.
template <auto Member>
constexpr FieldFor<Member> written_field(std::string_view name, std::string_view key,
                                         std::string_view doc = {}) {
  return FieldFor<Member>{name, Member, key, Need::not_read, {}, Read::as_is, doc};
}

template <typename R>
struct RecordTraits;

template <typename E>
struct EnumTraits;

template <typename R>
concept Described = requires {
  RecordTraits<R>::fields;
};

template <typename E>
concept Enumerated = requires {
  EnumTraits<E>::name;
  EnumTraits<E>::names;
};

// The name a record's errors give ("struct TaskFrontmatter"): its read name, else its name.
template <Described R>
constexpr std::string_view read_name() {
  if constexpr (requires { RecordTraits<R>::read_name; }) {
    return RecordTraits<R>::read_name;
  } else {
    return RecordTraits<R>::name;
  }
}

template <Described R>
constexpr Source source_of() {
  if constexpr (requires { RecordTraits<R>::source; }) {
    return RecordTraits<R>::source;
  } else {
    return Source::json;
  }
}

template <Described R>
constexpr bool is_input() {
  if constexpr (requires { RecordTraits<R>::input; }) {
    return RecordTraits<R>::input;
  } else {
    return false;
  }
}

template <Described R>
constexpr std::size_t field_count() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::fields)>>;
}

// Calls f(field) for each field in table order.
template <Described R, typename F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... fields) { (f(fields), ...); }, RecordTraits<R>::fields);
}

// The key a reader of R matches for a field; empty when no reader takes the field.
template <Described R, typename FieldT>
constexpr std::string_view read_key(const FieldT& field) {
  if (field.need == Need::not_read) {
    return {};
  }
  return source_of<R>() == Source::file ? field.file_key : field.key;
}

// The fields a reader of R takes, in table order, numbered from 0: f(index, field).
template <Described R, typename F>
constexpr void for_each_read_field(F&& f) {
  std::size_t index = 0;
  for_each_field<R>([&](const auto& field) {
    if (!read_key<R>(field).empty()) {
      f(index++, field);
    }
  });
}

template <Described R>
constexpr std::size_t read_field_count() {
  std::size_t count = 0;
  for_each_read_field<R>([&](std::size_t, const auto&) { ++count; });
  return count;
}

// Calls f(field) for the read field numbered `index`; false when there is none.
template <Described R, typename F>
constexpr bool with_read_field(std::size_t index, F&& f) {
  bool found = false;
  for_each_read_field<R>([&](std::size_t i, const auto& field) {
    if (i == index) {
      found = true;
      f(field);
    }
  });
  return found;
}

// The number of the read field whose key is `key`, if any.
template <Described R>
constexpr std::optional<std::size_t> read_field_index(std::string_view key) {
  std::optional<std::size_t> found;
  for_each_read_field<R>([&](std::size_t i, const auto& field) {
    if (!found && read_key<R>(field) == key) {
      found = i;
    }
  });
  return found;
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Inner = T;
};

// The status names of an enumeration, and the lookup by name.
template <Enumerated E>
std::string_view enum_name(E value) {
  return EnumTraits<E>::names[static_cast<std::size_t>(value)];
}

// The unknown-variant text names the given text and lists the accepted names in order.
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);

template <Enumerated E>
std::optional<E> enum_from_name(std::string_view name) {
  const auto& names = EnumTraits<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      return static_cast<E>(i);
    }
  }
  return std::nullopt;
}

}  // namespace quorla::records
