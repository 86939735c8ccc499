// Accelerator texts of the global shortcuts: modifiers and one key joined by "+", as the
// shortcut recorder writes them ("CmdOrCtrl+Shift+K", "CmdOrCtrl+Alt+Num5") and as the default
// "CommandOrControl+Shift+." is written. Parsing needs no display: the key becomes an X keysym,
// which the X11 side turns into the key code of the running keyboard.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorla::ext::global_shortcut {

enum Modifier : std::uint8_t {
  kControl = 1 << 0,  // "CmdOrCtrl", "CommandOrControl", "Ctrl", "Control"
  kShift = 1 << 1,
  kAlt = 1 << 2,  // "Alt", "Option"
  kSuper = 1 << 3,
};

struct Accelerator {
  std::uint8_t modifiers = 0;  // Modifier bits
  std::uint32_t keysym = 0;    // X keysym of the key
  std::string key;             // the key's canonical name ("Period", "K", "Num5", "F5")

  // Two accelerators are the same shortcut when they name the same modifiers and key.
  friend bool operator==(const Accelerator& a, const Accelerator& b) {
    return a.modifiers == b.modifiers && a.keysym == b.keysym;
  }

  // Canonical text for messages: "Ctrl+Shift+Period".
  std::string to_string() const;
};

// Texts longer than this are refused before they are looked at.
inline constexpr std::size_t kMaxAcceleratorLength = 256;

// Parses an accelerator text. Names are matched without regard to case; the modifiers come
// first, each at most once, and exactly one key comes last. The error is a description fit to
// follow "Failed to register shortcut '...': ".
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

}  // namespace quorla::ext::global_shortcut
