/*
 * Parses, prints and orders semantic versions. Version::parse cuts the text from the right, build
 * part first, then pre-release, then the three numbers, and checks every piece strictly. The
 * ordering leans on those checks: pre-release numbers are kept as text and compared by length,
 * which works only because parse refuses leading zeros.
 */
#include "platform/extensions/updater/version.h"

#include <algorithm>
#include <charconv>

namespace quorla::ext::updater {
namespace {

bool is_digits(std::string_view s) {
  // all_of is true for an empty range, hence the separate test for an empty text.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// `s` is the piece to read and `text` the whole version, used only in the message. "0" passes,
// while "" and "01" do not.
std::expected<std::uint64_t, std::string> parse_number(std::string_view s, std::string_view text) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) {
    return std::unexpected("Invalid version \"" + std::string(text) + "\"");
  }
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports a number beyond 64 bits, such as 18446744073709551616, as an error instead
  // of wrapping it.
  if (ec != std::errc() || end != s.data() + s.size()) {
    return std::unexpected("Invalid version \"" + std::string(text) + "\"");
  }
  return value;
}

// Empty pieces are kept, so "1..2" gives "1", "" and "2" and the callers can refuse the gap. There
// is always at least one piece, even for an empty text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = s.find(sep, start);
    // For the last piece pos is npos; the count is then larger than what is left, and substr stops
    // at the end.
    parts.push_back(s.substr(start, pos - start));
    if (pos == std::string_view::npos) {
      return parts;
    }
    start = pos + 1;
  }
}

// Numbers stay text, so they may exceed 64 bits: "9" is below "10" by length, and equal lengths
// compare digit by digit. Other identifiers compare by character code, which puts "Beta" before
// "alpha".
std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_num = is_digits(a);
  bool b_num = is_digits(b);
  if (a_num && b_num) {
    // No leading zeros, so the longer number is the larger one.
    if (a.size() != b.size()) {
      return a.size() <=> b.size();
    }
    return a.compare(b) <=> 0;
  }
  if (a_num != b_num) {
    return a_num ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a.compare(b) <=> 0;
}

}  // namespace

std::expected<Version, std::string> Version::parse(std::string_view text) {
  std::string_view rest = text;
  if (!rest.empty() && rest[0] == 'v') {
    rest.remove_prefix(1);
  }
  Version version;
  // The build part goes first because it may contain '-': in "1.2.3+a-b" the dash must not start a
  // pre-release.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    for (std::string_view part : split(build, '.')) {
      if (!is_identifier(part)) {
        return std::unexpected("Invalid version \"" + std::string(text) + "\"");
      }
    }
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // Only the first dash separates; later ones belong to identifiers, so "1.0.0-x-y.2" gives "x-y"
  // and "2".
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(dash + 1), '.')) {
      if (!is_identifier(part) || (is_digits(part) && part.size() > 1 && part[0] == '0')) {
        return std::unexpected("Invalid version \"" + std::string(text) + "\"");
      }
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> numbers = split(rest, '.');
  if (numbers.size() != 3) {
    return std::unexpected("Invalid version \"" + std::string(text) + "\"");
  }
  // Lets one loop fill the three members in the order they are written.
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto value = parse_number(numbers[i], text);
    if (!value) {
      return std::unexpected(value.error());
    }
    *fields[i] = *value;
  }
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    text += (i == 0 ? "-" : ".") + pre_release[i];
  }
  if (!build.empty()) {
    text += "+" + build;
  }
  return text;
}

std::strong_ordering Version::operator<=>(const Version& other) const {
  if (auto c = major <=> other.major; c != 0) {
    return c;
  }
  if (auto c = minor <=> other.minor; c != 0) {
    return c;
  }
  if (auto c = patch <=> other.patch; c != 0) {
    return c;
  }
  if (pre_release.empty() || other.pre_release.empty()) {
    // false orders below true, so the side with a pre-release is the lower one: 1.0.0-rc.1 comes
    // before 1.0.0.
    return pre_release.empty() <=> other.pre_release.empty();
  }
  std::size_t n = std::min(pre_release.size(), other.pre_release.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (auto c = compare_identifier(pre_release[i], other.pre_release[i]); c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal the longer list wins: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return pre_release.size() <=> other.pre_release.size();
}

}  // namespace quorla::ext::updater
