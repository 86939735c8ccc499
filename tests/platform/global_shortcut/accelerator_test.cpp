/*
 * Checks the parser that turns shortcut text into a modifier mask and one X keysym, and the
 * canonical text written back from them. Accepted inputs are compared in all three respects, so
 * different spellings must meet in the same value. Refused inputs are compared by their exact
 * error message, which makes the wording part of what these tests fix.
 */
#include "platform/extensions/global_shortcut/accelerator.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

namespace quorla::ext::global_shortcut {
namespace {

// One accepted spelling with the mask, keysym and canonical text it must give.
struct Valid {
  std::string text;
  std::uint8_t modifiers;
  std::uint32_t keysym;
  std::string canonical;
};

// Letters give the lower-case keysym but are written in upper case, so K becomes XK_k and prints
// as K. Number pad keys keep keysyms of their own: Num5 is XK_KP_5, while a plain 7 is XK_7. A key
// without modifiers is accepted with mask 0.
TEST(ParseAccelerator, ReadsTheDefaultAndWhatTheRecorderWrites) {
  const Valid cases[] = {
      {"CommandOrControl+Shift+.", kControl | kShift, XK_period, "Ctrl+Shift+Period"},
      {"CmdOrCtrl+Shift+Period", kControl | kShift, XK_period, "Ctrl+Shift+Period"},
      {"CmdOrCtrl+Shift+K", kControl | kShift, XK_k, "Ctrl+Shift+K"},
      {"CmdOrCtrl+Alt+Num5", kControl | kAlt, XK_KP_5, "Ctrl+Alt+Num5"},
      {"CmdOrCtrl+NumAdd", kControl, XK_KP_Add, "Ctrl+NumAdd"},
      {"CmdOrCtrl+Shift+Alt+7", kControl | kShift | kAlt, XK_7, "Ctrl+Shift+Alt+7"},
      {"Alt+F5", kAlt, XK_F5, "Alt+F5"},
      {"CmdOrCtrl+F24", kControl, XK_F24, "Ctrl+F24"},
      {"CmdOrCtrl+Space", kControl, XK_space, "Ctrl+Space"},
      {"CmdOrCtrl+ArrowUp", kControl, XK_Up, "Ctrl+ArrowUp"},
      {"CmdOrCtrl+Backquote", kControl, XK_grave, "Ctrl+Backquote"},
      {"CmdOrCtrl+Backslash", kControl, XK_backslash, "Ctrl+Backslash"},
      {"CmdOrCtrl+BracketLeft", kControl, XK_bracketleft, "Ctrl+BracketLeft"},
      {"CmdOrCtrl+Quote", kControl, XK_apostrophe, "Ctrl+Quote"},
      {"CmdOrCtrl+Escape", kControl, XK_Escape, "Ctrl+Escape"},
      {"Ctrl+Super+Tab", kControl | kSuper, XK_Tab, "Ctrl+Super+Tab"},
      // Names without regard to case, blanks around the parts, letters in either case.
      {"cmdorctrl+shift+k", kControl | kShift, XK_k, "Ctrl+Shift+K"},
      {" Control + Shift + period ", kControl | kShift, XK_period, "Ctrl+Shift+Period"},
      {"F1", 0, XK_F1, "F1"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // Stops at the first refused text, because the lines below read the parsed value.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
    EXPECT_EQ(parsed->to_string(), c.canonical) << c.text;
  }
}

TEST(ParseAccelerator, SpellingsOfOneShortcutAreEqual) {
  EXPECT_EQ(*parse_accelerator("CommandOrControl+Shift+."),
            *parse_accelerator("CmdOrCtrl+Shift+Period"));
  // Equality must take in the modifiers: both sides have the key K and differ only in Shift.
  EXPECT_FALSE(*parse_accelerator("CmdOrCtrl+Shift+K") == *parse_accelerator("CmdOrCtrl+K"));
}

struct Invalid {
  std::string text;
  std::string error;
};

// Messages quote a part as it was typed, so the second shift is reported in lower case. CmdOrCtrl
// and Control stand for the same modifier and count as a repeat.
TEST(ParseAccelerator, RefusesWhatIsNotOneKeyWithModifiers) {
  // The case with a NUL needs explicit lengths, 10 + 2 = 12 for the input, since a plain literal
  // would end at the NUL and test CmdOrCtrl+ instead.
  const Invalid cases[] = {
      {"", "the accelerator is empty"},
      {"   ", "the accelerator is empty"},
      {"CmdOrCtrl+Shift", "the accelerator has modifiers but no key"},
      {"Shift", "the accelerator has modifiers but no key"},
      {"CmdOrCtrl+K+J", "the accelerator names two keys, 'K' and 'J'"},
      {"CmdOrCtrl+Shift+Hyper", "unknown key 'Hyper'"},
      {"CmdOrCtrl+Shift+KeyK", "unknown key 'KeyK'"},
      {"CmdOrCtrl+F25", "unknown key 'F25'"},
      {"CmdOrCtrl+F0", "unknown key 'F0'"},
      {"CmdOrCtrl+F05", "unknown key 'F05'"},
      {"CmdOrCtrl+é", "unknown key 'é'"},
      {"CmdOrCtrl++", "the accelerator has an empty part between '+' signs"},
      {"CmdOrCtrl+", "the accelerator has an empty part between '+' signs"},
      {"+K", "the accelerator has an empty part between '+' signs"},
      {"K+Shift", "the modifier 'Shift' comes after the key"},
      {"Shift+shift+K", "the modifier 'shift' is given twice"},
      {"CmdOrCtrl+Control+K", "the modifier 'Control' is given twice"},
      {std::string("CmdOrCtrl+\0K", 12), std::string("unknown key '\0K'", 16)},
      {std::string(10000, 'K'), "the accelerator is longer than 256 characters"},
      {"CmdOrCtrl+" + std::string(9990, 'x'), "the accelerator is longer than 256 characters"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // Only the first 40 characters are printed, as two of the inputs are 10,000 characters long.
    ASSERT_FALSE(parsed.has_value()) << c.text.substr(0, 40) << " parsed";
    EXPECT_EQ(parsed.error(), c.error) << c.text.substr(0, 40);
  }
}

}  // namespace
}  // namespace quorla::ext::global_shortcut
