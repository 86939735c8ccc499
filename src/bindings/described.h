// Type descriptions made from C++ types and field tables, so that the typed client says of each
// argument, result and record exactly what the native side reads and writes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "src/bindings/type_description.h"
#include "src/records/record.h"

namespace quorla::bindings {

// Declared ahead of its definition because type_of and describe_fields use each other: type_of
// takes this function's address for a record, and describe_fields calls type_of for each member.
template <records::Described R>
RecordDesc describe_fields();

template <records::Enumerated E>
RecordDesc describe_enumeration() {
  RecordDesc desc;
  desc.name = std::string(records::EnumTraits<E>::name);
  desc.doc = std::string(records::EnumTraits<E>::doc);
  desc.shape = RecordDesc::Shape::enumeration;
  for (std::string_view name : records::EnumTraits<E>::names) {
    desc.variants.push_back({std::string(name), {}, {}});
  }
  return desc;
}

template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

// The description of a C++ type as the pages see it.
template <typename T>
TypeDesc type_of() {
  // An optional is unwrapped first and its inner type described by recursion, so
  // std::optional<std::vector<std::string>> becomes nullable(list(text)). Matches are exact:
  // std::uint32_t is the one integer type accepted here.
  if constexpr (records::IsOptional<T>::value) {
    return TypeDesc::nullable(type_of<typename T::value_type>());
  } else if constexpr (std::is_same_v<T, std::string>) {
    return TypeDesc::text();
  } else if constexpr (std::is_same_v<T, bool>) {
    return TypeDesc::boolean();
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return TypeDesc::u32();
  } else if constexpr (std::is_same_v<T, void>) {
    return TypeDesc::nothing();
  } else if constexpr (std::is_same_v<T, nlohmann::json>) {
    return TypeDesc::any_json();
  } else if constexpr (IsVector<T>::value) {
    return TypeDesc::list(type_of<typename T::value_type>());
  } else if constexpr (records::Described<T>) {
    TypeDesc type = TypeDesc::named(std::string(records::RecordTraits<T>::name));
    // Only the function's address is stored. Describing the fields here at once would never end
    // for a record that contains a list of itself; RecordRegistry::enter calls it when the name is
    // first met.
    type.describe = &describe_fields<T>;
    return type;
  } else if constexpr (records::Enumerated<T>) {
    TypeDesc type = TypeDesc::named(std::string(records::EnumTraits<T>::name));
    type.describe = &describe_enumeration<T>;
    return type;
  } else {
    // The condition depends on T, so it fails only when this branch is instantiated for an
    // unsupported type, which stops the build.
    static_assert(sizeof(T) == 0, "no type description for this type");
  }
}

template <records::Described R>
RecordDesc describe_fields() {
  using Traits = records::RecordTraits<R>;
  RecordDesc desc;
  desc.name = std::string(Traits::name);
  desc.doc = std::string(Traits::doc);
  desc.shape = RecordDesc::Shape::record;
  desc.input = records::is_input<R>();
  // Visits the same field table that names the wire keys, so a field added there shows up in the
  // description without a change here. Member is the field's C++ type and decides its TypeDesc.
  records::for_each_field<R>([&](const auto& field) {
    using Member = typename std::remove_cvref_t<decltype(field)>::Member;
    desc.fields.push_back({std::string(field.key), type_of<Member>(), std::string(field.doc)});
  });
  return desc;
}

}  // namespace quorla::bindings
