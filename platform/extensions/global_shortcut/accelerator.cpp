/*
 * Turns a shortcut's text into modifier bits and one X keysym, and such a value back into text.
 * The parser cuts the text at the '+' signs and tries each piece as a modifier first and as a key
 * second, stopping with a message at the first piece that breaks the rules. Lookups use two
 * constant tables plus arithmetic for letters, digits and function keys, and yield one canonical
 * name per key, so different spellings end up as equal values.
 */
#include "platform/extensions/global_shortcut/accelerator.h"

#include <X11/keysym.h>

#include <array>
#include <optional>

#include <fmt/format.h>

namespace quorla::ext::global_shortcut {
namespace {

struct ModifierName {
  std::string_view name;
  Modifier modifier;
};

// CommandOrControl is Control here: there is no Command key on this platform.
constexpr std::array kModifierNames{
    ModifierName{"CmdOrCtrl", kControl}, ModifierName{"CommandOrControl", kControl},
    ModifierName{"Ctrl", kControl},      ModifierName{"Control", kControl},
    ModifierName{"Shift", kShift},       ModifierName{"Alt", kAlt},
    ModifierName{"Option", kAlt},        ModifierName{"Super", kSuper},
};

// Spellings of the same key share a keysym, so "." and "Period" compare equal as accelerators; the
// alias row names the spelling used for display.
struct KeyName {
  std::string_view name;
  std::uint32_t keysym;
  std::string_view canonical;  // empty: the name itself
};

// Named keys: the recorder's key codes with their "Key"/"Digit" prefixes dropped and "Numpad"
// shortened to "Num", plus the punctuation characters themselves.
constexpr std::array kKeyNames{
    KeyName{"Period", XK_period, ""},
    KeyName{".", XK_period, "Period"},
    KeyName{"Comma", XK_comma, ""},
    KeyName{",", XK_comma, "Comma"},
    KeyName{"Minus", XK_minus, ""},
    KeyName{"-", XK_minus, "Minus"},
    KeyName{"Equal", XK_equal, ""},
    KeyName{"=", XK_equal, "Equal"},
    KeyName{"Slash", XK_slash, ""},
    KeyName{"/", XK_slash, "Slash"},
    KeyName{"Backslash", XK_backslash, ""},
    KeyName{"\\", XK_backslash, "Backslash"},
    KeyName{"BracketLeft", XK_bracketleft, ""},
    KeyName{"[", XK_bracketleft, "BracketLeft"},
    KeyName{"BracketRight", XK_bracketright, ""},
    KeyName{"]", XK_bracketright, "BracketRight"},
    KeyName{"Semicolon", XK_semicolon, ""},
    KeyName{";", XK_semicolon, "Semicolon"},
    KeyName{"Quote", XK_apostrophe, ""},
    KeyName{"'", XK_apostrophe, "Quote"},
    KeyName{"Backquote", XK_grave, ""},
    KeyName{"`", XK_grave, "Backquote"},
    KeyName{"Space", XK_space, ""},
    KeyName{"Enter", XK_Return, ""},
    KeyName{"Return", XK_Return, "Enter"},
    KeyName{"Tab", XK_Tab, ""},
    KeyName{"Escape", XK_Escape, ""},
    KeyName{"Esc", XK_Escape, "Escape"},
    KeyName{"Backspace", XK_BackSpace, ""},
    KeyName{"Delete", XK_Delete, ""},
    KeyName{"Insert", XK_Insert, ""},
    KeyName{"Home", XK_Home, ""},
    KeyName{"End", XK_End, ""},
    KeyName{"PageUp", XK_Page_Up, ""},
    KeyName{"PageDown", XK_Page_Down, ""},
    KeyName{"ArrowUp", XK_Up, ""},
    KeyName{"ArrowDown", XK_Down, ""},
    KeyName{"ArrowLeft", XK_Left, ""},
    KeyName{"ArrowRight", XK_Right, ""},
    KeyName{"Up", XK_Up, "ArrowUp"},
    KeyName{"Down", XK_Down, "ArrowDown"},
    KeyName{"Left", XK_Left, "ArrowLeft"},
    KeyName{"Right", XK_Right, "ArrowRight"},
    KeyName{"PrintScreen", XK_Print, ""},
    KeyName{"Pause", XK_Pause, ""},
    KeyName{"NumAdd", XK_KP_Add, ""},
    KeyName{"NumSubtract", XK_KP_Subtract, ""},
    KeyName{"NumMultiply", XK_KP_Multiply, ""},
    KeyName{"NumDivide", XK_KP_Divide, ""},
    KeyName{"NumDecimal", XK_KP_Decimal, ""},
    KeyName{"NumEnter", XK_KP_Enter, ""},
    KeyName{"NumEqual", XK_KP_Equal, ""},
    KeyName{"NumComma", XK_KP_Separator, ""},
};

// ASCII only and independent of the locale; other bytes, such as those of UTF-8 text, pass through
// unchanged.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) {
      return false;
    }
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
    s.remove_suffix(1);
  }
  return s;
}

std::optional<Modifier> find_modifier(std::string_view token) {
  for (const auto& entry : kModifierNames) {
    if (equals_ignoring_case(token, entry.name)) {
      return entry.modifier;
    }
  }
  return std::nullopt;
}

// "F1" to "F24".
std::optional<unsigned> function_key_number(std::string_view token) {
  // The length is checked before token[0] is read, and its limit of two digits keeps n at 99 or
  // less.
  if (token.size() < 2 || token.size() > 3 || lower(token[0]) != 'f') {
    return std::nullopt;
  }
  unsigned n = 0;
  for (char c : token.substr(1)) {
    if (c < '0' || c > '9') {
      return std::nullopt;
    }
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  // A leading zero is refused, so "F05" is not another spelling of "F5"; "F25" fails on the range.
  if (token[1] == '0' || n < 1 || n > 24) {
    return std::nullopt;
  }
  return n;
}

std::optional<std::pair<std::uint32_t, std::string>> find_key(std::string_view token) {
  if (token.size() == 1) {
    char c = token[0];
    // Both cases of a letter give the lower-case keysym and an upper-case name: "k" and "K" both
    // become XK_a + 10 and "K". An upper-case letter therefore does not imply Shift, which has to
    // be named as a modifier.
    if (c >= 'a' && c <= 'z') {
      return std::pair{XK_a + static_cast<std::uint32_t>(c - 'a'),
                       std::string(1, static_cast<char>(c - 'a' + 'A'))};
    }
    if (c >= 'A' && c <= 'Z') {
      return std::pair{XK_a + static_cast<std::uint32_t>(c - 'A'), std::string(token)};
    }
    if (c >= '0' && c <= '9') {
      return std::pair{XK_0 + static_cast<std::uint32_t>(c - '0'), std::string(token)};
    }
  }
  // Takes "num5" to XK_KP_0 + 5 and "Num5", a different key from the plain "5". Longer names such
  // as "NumAdd" fall through to the table.
  if (token.size() == 4 && equals_ignoring_case(token.substr(0, 3), "Num") && token[3] >= '0' &&
      token[3] <= '9') {
    return std::pair{XK_KP_0 + static_cast<std::uint32_t>(token[3] - '0'),
                     fmt::format("Num{}", token[3])};
  }
  // A lone "F" does not get this far, since the letter branch above has taken it; "f12" gives
  // XK_F1 + 11 and "F12".
  if (auto n = function_key_number(token)) {
    return std::pair{XK_F1 + (*n - 1), fmt::format("F{}", *n)};
  }
  for (const auto& entry : kKeyNames) {
    if (equals_ignoring_case(token, entry.name)) {
      return std::pair{entry.keysym,
                       std::string(entry.canonical.empty() ? entry.name : entry.canonical)};
    }
  }
  return std::nullopt;
}

}  // namespace

// The modifiers come out in a fixed order whatever order they were typed in: "shift+cmdorctrl+."
// reads back as "Ctrl+Shift+Period", which parses to an equal value.
std::string Accelerator::to_string() const {
  std::string text;
  if (modifiers & kControl) {
    text += "Ctrl+";
  }
  if (modifiers & kShift) {
    text += "Shift+";
  }
  if (modifiers & kAlt) {
    text += "Alt+";
  }
  if (modifiers & kSuper) {
    text += "Super+";
  }
  return text + key;
}

std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  if (trim(text).empty()) {
    return std::unexpected("the accelerator is empty");
  }
  if (text.size() > kMaxAcceleratorLength) {
    return std::unexpected(
        fmt::format("the accelerator is longer than {} characters", kMaxAcceleratorLength));
  }
  Accelerator accelerator;
  bool have_key = false;
  std::size_t start = 0;
  // The bound is <= so that a trailing '+' is caught: for "K+" start becomes 2, equal to the size,
  // and one more turn finds an empty piece. For "K" end is 1, start becomes 2 and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('+', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    std::string_view token = trim(text.substr(start, end - start));
    start = end + 1;
    // Since '+' separates the pieces, it cannot name a key itself: "Ctrl++" fails here, and the
    // keypad's plus is written "NumAdd".
    if (token.empty()) {
      return std::unexpected("the accelerator has an empty part between '+' signs");
    }
    if (auto modifier = find_modifier(token)) {
      if (have_key) {
        return std::unexpected(fmt::format("the modifier '{}' comes after the key", token));
      }
      // Bits are compared, not spellings, so "Ctrl+Control+K" is refused as a repeat.
      if (accelerator.modifiers & *modifier) {
        return std::unexpected(fmt::format("the modifier '{}' is given twice", token));
      }
      accelerator.modifiers |= *modifier;
      continue;
    }
    auto key = find_key(token);
    if (!key) {
      return std::unexpected(fmt::format("unknown key '{}'", token));
    }
    // Checked after the lookup, so an unknown second piece is reported as unknown; the message
    // shows canonical names, 'Period' and 'K' for ".+k".
    if (have_key) {
      return std::unexpected(fmt::format("the accelerator names two keys, '{}' and '{}'",
                                         accelerator.key, key->second));
    }
    have_key = true;
    accelerator.keysym = key->first;
    accelerator.key = std::move(key->second);
  }
  if (!have_key) {
    return std::unexpected("the accelerator has modifiers but no key");
  }
  return accelerator;
}

}  // namespace quorla::ext::global_shortcut
