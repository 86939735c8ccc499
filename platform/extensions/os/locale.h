// The system locale as the pages ask for it: a language tag such as "en-GB", or none.
#pragma once

#include <optional>
#include <string>

namespace quorla::ext::os {

// From the POSIX locale variables in their order of precedence for messages (LC_ALL,
// LC_MESSAGES, LANG; an empty one counts as unset): "en_GB.UTF-8" -> "en-GB",
// "sr_RS@latin" -> "sr-RS". The C and POSIX locales, and malformed values, give none.
std::optional<std::string> locale_tag(const char* lc_all, const char* lc_messages,
                                      const char* lang);

// The same, read from this process's environment.
std::optional<std::string> system_locale();

}  // namespace quorla::ext::os
