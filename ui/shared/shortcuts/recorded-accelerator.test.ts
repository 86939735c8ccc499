import { describe, expect, it } from "vitest";
import {
  acceleratorFromKeyEvent,
  displayAccelerator,
  isSuperKey,
  keyFromCode,
} from "./recorded-accelerator";

type Held = Partial<Record<"ctrl" | "meta" | "shift" | "alt", boolean>>;
const press = (key: string, code: string, held: Held = {}) => ({
  key,
  code,
  ctrlKey: held.ctrl ?? false,
  metaKey: held.meta ?? false,
  shiftKey: held.shift ?? false,
  altKey: held.alt ?? false,
});

describe("recorded accelerator", () => {
  it.each([
    ["Ctrl, Shift, K", press("K", "KeyK", { ctrl: true, shift: true }), "CmdOrCtrl+Shift+K"],
    ["Alt, Shift, 1", press("!", "Digit1", { alt: true, shift: true }), "Shift+Alt+1"],
    ["Ctrl, Alt, numpad 5", press("5", "Numpad5", { ctrl: true, alt: true }), "CmdOrCtrl+Alt+Num5"],
    ["Ctrl, numpad plus", press("+", "NumpadAdd", { ctrl: true }), "CmdOrCtrl+NumAdd"],
    [
      "Ctrl, Shift, period",
      press(">", "Period", { ctrl: true, shift: true }),
      "CmdOrCtrl+Shift+Period",
    ],
    ["Ctrl, backquote", press("`", "Backquote", { ctrl: true }), "CmdOrCtrl+Backquote"],
    ["Alt, F5", press("F5", "F5", { alt: true }), "Alt+F5"],
    ["Ctrl, Space", press(" ", "Space", { ctrl: true }), "CmdOrCtrl+Space"],
    // The key's position counts, not the character it types on this layout.
    ["Ctrl, Z on a German layout", press("y", "KeyZ", { ctrl: true }), "CmdOrCtrl+Z"],
    ["K alone", press("k", "KeyK"), null],
    ["Shift+K with an empty key code", press("K", "", { shift: true }), null],
  ])("on Linux, %s records %s", (_, event, accelerator) => {
    expect(acceleratorFromKeyEvent(event, "linux")).toBe(accelerator);
  });

  it.each(["Control", "Shift", "Alt", "AltGraph", "Meta", "ContextMenu", "OS"])(
    "records nothing for %s on its own, whatever else is held",
    (key) => {
      const event = press(key, `${key}Left`, { ctrl: true, shift: true, alt: true, meta: true });
      for (const platform of ["macos", "linux", "windows"] as const) {
        expect(acceleratorFromKeyEvent(event, platform)).toBeNull();
      }
    },
  );

  it.each([
    ["Command, Shift, K", press("k", "KeyK", { meta: true, shift: true }), "CmdOrCtrl+Shift+K"],
    ["Control, K", press("k", "KeyK", { ctrl: true }), "CmdOrCtrl+K"],
    ["Control, Command, K", press("k", "KeyK", { ctrl: true, meta: true }), "CmdOrCtrl+K"],
    [
      "Command, Shift, period",
      press(".", "Period", { meta: true, shift: true }),
      "CmdOrCtrl+Shift+Period",
    ],
  ])("on macOS, %s records %s", (_, event, accelerator) => {
    expect(acceleratorFromKeyEvent(event, "macos")).toBe(accelerator);
  });

  // The Super (Windows) key is no Control key: a shortcut recorded with it must not come out as
  // a Control shortcut.
  it.each([
    ["Super, K", press("k", "KeyK", { meta: true }), "Super+K"],
    ["Super, Shift, K", press("K", "KeyK", { meta: true, shift: true }), "Shift+Super+K"],
    ["Ctrl, Super, K", press("k", "KeyK", { ctrl: true, meta: true }), "CmdOrCtrl+Super+K"],
  ])("off macOS, %s records %s", (_, event, accelerator) => {
    expect(acceleratorFromKeyEvent(event, "linux")).toBe(accelerator);
    expect(acceleratorFromKeyEvent(event, "windows")).toBe(accelerator);
  });

  it("takes a Super key the caller saw held for the Meta flag, but only off macOS", () => {
    const event = press("k", "KeyK", { shift: true });
    expect(acceleratorFromKeyEvent(event, "linux", true)).toBe("Shift+Super+K");
    expect(acceleratorFromKeyEvent(event, "macos", true)).toBe("Shift+K");
    expect(
      ["OSLeft", "MetaRight", "ShiftLeft"].map((code) => isSuperKey({ key: "", code })),
    ).toEqual([true, true, false]);
    expect(isSuperKey({ key: "Super", code: "" })).toBe(true);
  });

  it.each([
    ["KeyA", "A"],
    ["Digit0", "0"],
    ["Numpad0", "Num0"],
    ["NumpadDecimal", "NumDecimal"],
    ["Minus", "Minus"],
    ["ArrowUp", "ArrowUp"],
    ["Keyboard", "Keyboard"],
  ])("names the key code %s as %s", (code, key) => {
    expect(keyFromCode(code)).toBe(key);
  });
});

describe("accelerator display", () => {
  it.each([
    ["CommandOrControl+Shift+.", "⌘⇧.", "Ctrl+Shift+."],
    ["CmdOrCtrl+Shift+K", "⌘⇧K", "Ctrl+Shift+K"],
    ["CmdOrCtrl+Shift+Period", "⌘⇧.", "Ctrl+Shift+."],
    ["CmdOrCtrl+Alt+Num5", "⌘⌥Num5", "Ctrl+Alt+Num5"],
    ["CmdOrCtrl+NumAdd", "⌘NumAdd", "Ctrl+NumAdd"],
    ["Shift+Super+K", "⇧⌘K", "Shift+Win+K"],
    ["Control+Backquote", "⌃`", "Ctrl+`"],
    ["Ctrl+Backslash", "⌃\\", "Ctrl+\\"],
    ["Alt+Slash", "⌥/", "Alt+/"],
    ["CmdOrCtrl+Quote", "⌘'", "Ctrl+'"],
    ["cmdorctrl+shift+escape", "⌘⇧Esc", "Ctrl+Shift+Esc"],
    ["CmdOrCtrl+Enter", "⌘↵", "Ctrl+↵"],
    ["CmdOrCtrl+Backspace", "⌘⌫", "Ctrl+⌫"],
    ["Alt+ArrowLeft", "⌥←", "Alt+←"],
    ["Alt+Space", "⌥Space", "Alt+Space"],
    ["Shift+F5", "⇧F5", "Shift+F5"],
  ])("shows %s as %s on macOS and %s elsewhere", (text, mac, other) => {
    expect(displayAccelerator(text, "macos")).toBe(mac);
    expect(displayAccelerator(text, "linux")).toBe(other);
    expect(displayAccelerator(text, "windows")).toBe(other);
  });
});
