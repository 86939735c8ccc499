/*
 * Derives a language tag from the locale variables: the first one set is cut down to language and
 * territory, rewritten with hyphens and checked. The parsing depends on its arguments alone; only
 * system_locale() touches the environment.
 */
#include "platform/extensions/os/locale.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace quorla::ext::os {

std::optional<std::string> locale_tag(const char* lc_all, const char* lc_messages,
                                      const char* lang) {
  const char* value = nullptr;
  // The first non-empty variable decides alone: LC_ALL=C gives none even when LANG is de_DE.UTF-8.
  for (const char* candidate : {lc_all, lc_messages, lang}) {
    if (candidate != nullptr && *candidate != '\0') {
      value = candidate;
      break;
    }
  }
  if (value == nullptr) {
    return std::nullopt;
  }
  std::string_view name(value);
  // Without a '.' or '@' the search gives npos and the whole name is kept.
  name = name.substr(0, name.find_first_of(".@"));
  if (name.empty() || name == "C" || name == "POSIX") {
    return std::nullopt;
  }
  std::string tag(name);
  std::replace(tag.begin(), tag.end(), '_', '-');
  bool well_formed = std::all_of(tag.begin(), tag.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
  // The name is known to be non-empty here, so front() and back() are valid; "_GB" became "-GB"
  // and is refused.
  if (!well_formed || tag.front() == '-' || tag.back() == '-') {
    return std::nullopt;
  }
  return tag;
}

std::optional<std::string> system_locale() {
  return locale_tag(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace quorla::ext::os
