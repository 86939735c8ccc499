// The opener's scopes: which URLs and paths the pages may open. A value is allowed when it
// matches an allowed pattern of one of the scopes handed to the command and no denied pattern
// of any; patterns are globs ('*' any run of characters, '/' included), matched case-sensitively
// against the text as the page sent it.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::ext::opener {

struct Patterns {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// Refuses URLs that are not absolute URIs or that hold control characters, then applies the
// scopes: "Not allowed to open url <url>".
std::expected<void, std::string> check_url(std::string_view url,
                                           const std::vector<Patterns>& scopes);

// Refuses relative paths, then applies the scopes: "Not allowed to open path <path>".
std::expected<void, std::string> check_path(std::string_view path,
                                            const std::vector<Patterns>& scopes);

bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace quorla::ext::opener
