#include "src/vault/body_frame.h"

#include <algorithm>
#include <span>
#include <vector>

namespace quorla::vault {
namespace {

// One line of a file as the reader sees it: its text, and the line ending that the reader drops
// ("\r\n", "\n", or nothing for a last line without one).
struct RawLine {
  std::string_view content;
  std::string_view end;
};

std::vector<RawLine> raw_lines(std::string_view text) {
  std::vector<RawLine> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back({text, {}});
      break;
    }
    const std::size_t content_end = feed > 0 && text[feed - 1] == '\r' ? feed - 1 : feed;
    lines.push_back(
        {text.substr(0, content_end), text.substr(content_end, feed + 1 - content_end)});
    text.remove_prefix(feed + 1);
  }
  return lines;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    const std::size_t feed = text.find('\n');
    if (feed == std::string_view::npos) {
      lines.push_back(text);
      return lines;
    }
    lines.push_back(text.substr(0, feed));
    text.remove_prefix(feed + 1);
  }
}

// The line ending of new lines: the one most of the body's lines end with, else the file's first.
std::string_view convention(const std::vector<RawLine>& lines, std::string_view file_text) {
  std::size_t crlf = 0;
  std::size_t lf = 0;
  for (const RawLine& line : lines) {
    crlf += line.end == "\r\n";
    lf += line.end == "\n";
  }
  if (crlf + lf > 0)
    return crlf > lf ? "\r\n" : "\n";
  const std::size_t feed = file_text.find('\n');
  return feed != std::string_view::npos && feed > 0 && file_text[feed - 1] == '\r' ? "\r\n" : "\n";
}

}  // namespace

std::string fit_body(std::string_view old_body, std::string_view new_body,
                     std::string_view file_text) {
  if (old_body.empty())
    return std::string(new_body);
  std::vector<RawLine> old_lines = raw_lines(old_body);
  // The empty lines the reader drops at the start; when every line is empty, the last one is the
  // (empty) text and its ending the final one.
  std::size_t lead = 0;
  while (lead + 1 < old_lines.size() && old_lines[lead].content.empty())
    ++lead;
  const std::span<const RawLine> old_text(old_lines.begin() + static_cast<std::ptrdiff_t>(lead),
                                          old_lines.end());
  const std::vector<std::string_view> new_lines = split_lines(new_body);

  const std::size_t n = old_text.size();
  const std::size_t m = new_lines.size();
  std::size_t prefix = 0;
  while (prefix < std::min(n, m) && old_text[prefix].content == new_lines[prefix])
    ++prefix;
  if (prefix == n && prefix == m)
    return std::string(old_body);
  std::size_t suffix = 0;
  while (suffix < std::min(n, m) - prefix &&
         old_text[n - 1 - suffix].content == new_lines[m - 1 - suffix])
    ++suffix;

  const std::string_view eol = convention(old_lines, file_text);
  // The reader takes one carriage return before a line feed along with it: a line whose text
  // ends in one needs a CRLF ending to keep it.
  auto ending_for = [&](std::string_view content, std::string_view wanted) -> std::string_view {
    if (wanted == "\n" && content.ends_with('\r'))
      return "\r\n";
    return wanted;
  };
  std::string_view final_end = old_text.back().end;
  // A text ending in an empty line needs a line ending after the line before it.
  if (m > 1 && new_lines.back().empty() && final_end.empty())
    final_end = eol;

  std::string out;
  out.reserve(old_body.size() + new_body.size() + 16);
  for (std::size_t i = 0; i < lead; ++i)
    out += old_lines[i].end;
  for (std::size_t j = 0; j < m; ++j) {
    std::string_view content = new_lines[j];
    std::string_view end;
    if (j < prefix) {
      // The old last line's ending is the final one, which the new last line takes.
      if (j + 1 < n)
        end = old_text[j].end;
    } else if (j >= m - suffix) {
      end = old_text[n - (m - j)].end;
    }
    if (j + 1 == m) {
      end = ending_for(content, final_end);
    } else if (end.empty()) {
      end = ending_for(content, eol);
    }
    out += content;
    out += end;
  }
  return out;
}

}  // namespace quorla::vault
