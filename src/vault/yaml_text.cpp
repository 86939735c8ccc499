#include "src/vault/yaml_text.h"

#include "src/vault/yaml.h"

#include "base/utf8.h"

#include <fmt/format.h>

#include <locale.h>
#include <array>
#include <clocale>
#include <cstdlib>
#include <string>

namespace quorla::vault::yaml_text {
namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at `pos` and advances `pos`; kInvalid (after one byte) for a malformed
// sequence.
char32_t next_code_point(std::string_view text, size_t& pos) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || pos + length > text.size()) {
    ++pos;
    return kInvalid;
  }
  char32_t cp = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      ++pos;
      return kInvalid;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr std::array<char32_t, 5> kMinimum = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kInvalid;
  }
  pos += length;
  return cp;
}

// Characters that neither the plain form nor single quotes can carry unchanged: control
// characters (tab and carriage return included, but not the line feed, which has its own
// handling), the characters YAML reads as line breaks (NEL, LS, PS) and the ones it refuses or
// strips (DEL, C1 controls, BOM, the two non-characters U+FFFE and U+FFFF).
bool needs_escape(char32_t cp) {
  if (cp == U'\n') {
    return false;
  }
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 || cp == 0xFEFF ||
         cp == 0xFFFE || cp == 0xFFFF;
}

// Unicode White_Space: what the front-matter splitter trims from the ends of the YAML text.
bool starts_with_white_space(std::string_view text) {
  return base::leading_space_length(text) > 0;
}

bool ends_with_white_space(std::string_view text) {
  return base::trailing_space_length(text) > 0;
}

bool has_escaped_character(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    if (needs_escape(next_code_point(text, pos))) {
      return true;
    }
  }
  return false;
}

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> words) {
  for (std::string_view word : words) {
    if (text == word) {
      return true;
    }
  }
  return false;
}

bool all_of(std::string_view digits, std::string_view allowed) {
  return !digits.empty() && digits.find_first_not_of(allowed) == std::string_view::npos;
}

// True when the C library reads the whole text as a floating-point number: decimal and hex
// integers and floats, with or without sign, inf, infinity and nan in any case.
bool strtod_reads_whole(std::string_view text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  std::string copy(text);
  char* end = nullptr;
  strtod_l(copy.c_str(), &end, c_locale);
  return end != copy.c_str() && *end == '\0';
}

bool reads_as_number(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  if (strtod_reads_whole(text)) {
    return true;
  }
  std::string_view unsigned_part = text;
  if (unsigned_part.front() == '+' || unsigned_part.front() == '-') {
    unsigned_part.remove_prefix(1);
  }
  if (unsigned_part.starts_with("0o")) {
    return all_of(unsigned_part.substr(2), "01234567");
  }
  if (unsigned_part.starts_with("0b")) {
    return all_of(unsigned_part.substr(2), "01");
  }
  return is_one_of(unsigned_part, {".inf", ".Inf", ".INF"}) ||
         is_one_of(text, {".nan", ".NaN", ".NAN"});
}

// True when YAML syntax does not allow `text` as a plain scalar on one line.
bool plain_is_forbidden(std::string_view text) {
  if (text.empty()) {
    return true;
  }
  static constexpr std::string_view kIndicators = "[]{},#&*!|>'\"%@`";
  char first = text.front();
  if (kIndicators.find(first) != std::string_view::npos) {
    return true;
  }
  if ((first == '-' || first == '?' || first == ':') && (text.size() == 1 || text[1] == ' ')) {
    return true;
  }
  if (text.starts_with("---") || text.starts_with("...")) {
    return true;
  }
  if (text.find(": ") != std::string_view::npos || text.ends_with(':')) {
    return true;
  }
  if (text.find(" #") != std::string_view::npos) {
    return true;
  }
  return starts_with_white_space(text) || ends_with_white_space(text);
}

// A literal block cannot carry blanks before a line break or at the end (they would be kept by
// YAML but trimmed by editors and by the front-matter splitter), leading blanks on its first
// line (they would be taken as indentation), or a text made only of line breaks.
bool literal_is_possible(std::string_view text, Place place) {
  if (place == Place::key || text.find(" \n") != std::string_view::npos ||
      ends_with_white_space(text.substr(0, text.find_last_not_of('\n') + 1))) {
    return false;
  }
  size_t first_content = text.find_first_not_of('\n');
  if (first_content == std::string_view::npos || text[first_content] == ' ') {
    return false;
  }
  // The splitter trims the block's end, so trailing line breaks of the last value would be lost.
  return !(place == Place::last_value && text.back() == '\n');
}

void append_code_point(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void append_double_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (size_t pos = 0; pos < text.size();) {
    char32_t cp = next_code_point(text, pos);
    switch (cp) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case 0x00:
        out += "\\0";
        continue;
      case 0x07:
        out += "\\a";
        continue;
      case 0x08:
        out += "\\b";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case 0x0B:
        out += "\\v";
        continue;
      case 0x0C:
        out += "\\f";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case 0x1B:
        out += "\\e";
        continue;
      case 0x85:
        out += "\\N";
        continue;
      case 0x2028:
        out += "\\L";
        continue;
      case 0x2029:
        out += "\\P";
        continue;
      default:
        break;
    }
    if (needs_escape(cp)) {
      out += cp <= 0xFF ? fmt::format("\\x{:02X}", static_cast<unsigned>(cp))
                        : fmt::format("\\u{:04X}", static_cast<unsigned>(cp));
    } else {
      append_code_point(out, cp);
    }
  }
  out += '"';
}

void append_single_quoted(std::string& out, std::string_view text) {
  out += '\'';
  for (char c : text) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  out += '\'';
}

void append_literal(std::string& out, std::string_view text, int block_indent) {
  size_t content_end = text.find_last_not_of('\n') + 1;
  size_t trailing_breaks = text.size() - content_end;
  out += trailing_breaks == 0 ? "|-" : trailing_breaks == 1 ? "|" : "|+";
  out += '\n';
  std::string_view content = text.substr(0, content_end);
  for (size_t start = 0; start <= content.size();) {
    size_t end = content.find('\n', start);
    if (end == std::string_view::npos) {
      end = content.size();
    }
    std::string_view line = content.substr(start, end - start);
    if (!line.empty()) {
      out.append(static_cast<size_t>(block_indent), ' ');
      out += line;
    }
    out += '\n';
    start = end + 1;
  }
  if (trailing_breaks > 1) {
    out.append(trailing_breaks - 1, '\n');
  }
}

}  // namespace

bool reads_as_non_text(std::string_view text) {
  return is_one_of(text, {"", "~", "null", "Null", "NULL", "true", "True", "TRUE", "false", "False",
                          "FALSE"}) ||
         reads_as_number(text) || !yaml::type_plain_scalar(text).is_string();
}

Style choose_style(std::string_view text, Place place) {
  if (has_escaped_character(text)) {
    return Style::double_quoted;
  }
  if (text.find('\n') != std::string_view::npos) {
    return literal_is_possible(text, place) ? Style::literal : Style::double_quoted;
  }
  if (plain_is_forbidden(text) || reads_as_non_text(text)) {
    return Style::single_quoted;
  }
  return Style::plain;
}

void append(std::string& out, std::string_view text, Style style, int block_indent) {
  switch (style) {
    case Style::plain:
      out += text;
      return;
    case Style::single_quoted:
      append_single_quoted(out, text);
      return;
    case Style::double_quoted:
      append_double_quoted(out, text);
      return;
    case Style::literal:
      append_literal(out, text, block_indent);
      return;
  }
}

}  // namespace quorla::vault::yaml_text
