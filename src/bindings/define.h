// Defining a command of the table: its arguments are named once, with their C++ types, and the
// handler is called with them decoded. The argument list of the table (keys, types, whether
// required), the decoding and the handler's parameters all come from that one definition; a
// handler whose parameters do not take the declared types does not build.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "src/bindings/answer.h"
#include "src/bindings/args.h"
#include "src/bindings/command_table.h"
#include "src/bindings/described.h"
#include "src/bindings/typescript.h"

namespace quorla::bindings {

// An argument of type T under the parameter name `name` (snake_case); its wire key is the name
// in camelCase. An optional T may be absent or null.
template <typename T>
struct Arg {
  std::string_view name;
};

template <typename T>
constexpr Arg<T> arg(std::string_view name) {
  return Arg<T>{name};
}

template <typename... T>
constexpr std::tuple<Arg<T>...> args(Arg<T>... each) {
  return {each...};
}

// What a handler is given besides its arguments.
struct Call {
  Request& request;
  Services& services;
  vault::VaultManager* vault = nullptr;           // with Injected::vault_manager
  commands::QuickPaneHost* quick_pane = nullptr;  // with Injected::quick_pane
  Responder& responder() const { return *request.responder; }
};

// Everything of a command but its arguments and handler.
struct Meta {
  std::string name;
  std::string doc;
  std::vector<Injected> injected;
  TypeDesc result;
  ErrorKind error = ErrorKind::none;
  bool async = false;
};

namespace detail {

// Resolves what the command is injected with; false after answering the refusal.
bool inject(const std::vector<Injected>& injected, Call& call);

template <typename T>
std::expected<T, std::string> read_arg(const ArgReader& reader, const std::string& key) {
  if constexpr (records::IsOptional<T>::value) {
    return reader.optional<typename T::value_type>(key);
  } else {
    return reader.required<T>(key);
  }
}

template <typename T>
ArgDesc describe_arg(const Arg<T>& arg) {
  std::string name(arg.name);
  return ArgDesc{name, camel_case(name), type_of<T>(), !records::IsOptional<T>::value};
}

}  // namespace detail

template <typename... T, typename Run>
CommandDesc command(Meta meta, std::tuple<Arg<T>...> arguments, Run run) {
  CommandDesc desc{std::move(meta.name),
                   std::move(meta.doc),
                   std::move(meta.injected),
                   {},
                   std::move(meta.result),
                   meta.error,
                   meta.async,
                   {}};
  std::apply([&](const auto&... each) { (desc.args.push_back(detail::describe_arg(each)), ...); },
             arguments);
  std::vector<std::string> keys;
  for (const ArgDesc& described : desc.args) {
    keys.push_back(described.key);
  }
  desc.handler = [injected = desc.injected, keys = std::move(keys), run = std::move(run)](
                     Request& request, Services& services) {
    Call call{request, services};
    if (!detail::inject(injected, call)) {
      return;
    }
    ArgReader reader(request.name, request.payload);
    std::optional<std::string> refusal;
    std::size_t index = 0;
    // Decoded in the table's order; the first failure is the answer.
    [[maybe_unused]] auto next = [&]<typename A>(std::type_identity<A>) -> std::optional<A> {
      if (refusal) {
        return std::nullopt;
      }
      auto value = detail::read_arg<A>(reader, keys[index++]);
      if (!value) {
        refusal = std::move(value.error());
        return std::nullopt;
      }
      return std::move(*value);
    };
    std::tuple<std::optional<T>...> decoded{next(std::type_identity<T>{})...};
    if (refusal) {
      return reject_text(*request.responder, *refusal);
    }
    std::apply([&](auto&... value) { run(call, std::move(*value)...); }, decoded);
  };
  return desc;
}

template <typename Run>
CommandDesc command(Meta meta, Run run) {
  return command(std::move(meta), std::tuple<>{}, std::move(run));
}

}  // namespace quorla::bindings
