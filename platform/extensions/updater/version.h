// Semantic versions (MAJOR.MINOR.PATCH with optional pre-release and build parts) and their
// precedence, as the self-update check compares the manifest's version with the running one.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quorla::ext::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after '-'
  std::string build;                     // after '+'; ignored by comparisons

  // Accepts one leading 'v' ("v1.2.3"), as release manifests often write it.
  static std::expected<Version, std::string> parse(std::string_view text);

  std::string to_string() const;

  // Precedence: numbers first, then a version with a pre-release is lower than one without,
  // pre-release identifiers compared one by one (numeric ones as numbers, below alphanumeric).
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

}  // namespace quorla::ext::updater
