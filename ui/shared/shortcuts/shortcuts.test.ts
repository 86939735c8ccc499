import { afterEach, describe, expect, it, vi } from "vitest";
import {
  detectShortcutPlatform,
  formatShortcut,
  matchesShortcut,
  parseShortcut,
  type ShortcutKeyEvent,
} from "./shortcuts";

describe("parseShortcut", () => {
  it.each([
    ["CmdOrCtrl+K", { key: "K", cmdOrCtrl: true, ctrl: false, shift: false, alt: false }],
    ["Ctrl+Shift+CmdOrCtrl+D", { key: "D", cmdOrCtrl: true, ctrl: true, shift: true, alt: false }],
    ["F11", { key: "F11", cmdOrCtrl: false, ctrl: false, shift: false, alt: false }],
    ["cmd+option+[", { key: "[", cmdOrCtrl: true, ctrl: false, shift: false, alt: true }],
    [
      "Command+CONTROL+Space",
      { key: "Space", cmdOrCtrl: true, ctrl: true, shift: false, alt: false },
    ],
    // The native side's spelling is no modifier word here: it becomes the key, and the last
    // non-modifier part wins.
    [
      "CommandOrControl+Shift+.",
      { key: ".", cmdOrCtrl: false, ctrl: false, shift: true, alt: false },
    ],
    ["Shift+Alt", { key: "", cmdOrCtrl: false, ctrl: false, shift: true, alt: true }],
  ])("%s", (text, parsed) => {
    expect(parseShortcut(text)).toEqual(parsed);
  });
});

describe("formatShortcut", () => {
  // Every shortcut of the main window, as each platform class shows it.
  it.each([
    ["CmdOrCtrl+K", "⌘K", "Ctrl+K"],
    ["CmdOrCtrl+P", "⌘P", "Ctrl+P"],
    ["CmdOrCtrl+N", "⌘N", "Ctrl+N"],
    ["CmdOrCtrl+1", "⌘1", "Ctrl+1"],
    ["CmdOrCtrl+2", "⌘2", "Ctrl+2"],
    ["Ctrl+CmdOrCtrl+F", "⌃⌘F", "Ctrl+F"],
    ["CmdOrCtrl+3", "⌘3", "Ctrl+3"],
    ["CmdOrCtrl+6", "⌘6", "Ctrl+6"],
    ["CmdOrCtrl+[", "⌘[", "Ctrl+["],
    ["CmdOrCtrl+]", "⌘]", "Ctrl+]"],
    ["CmdOrCtrl+,", "⌘,", "Ctrl+,"],
    ["CmdOrCtrl+W", "⌘W", "Ctrl+W"],
    ["CmdOrCtrl+M", "⌘M", "Ctrl+M"],
    ["F11", "F11", "F11"],
    ["CmdOrCtrl+T", "⌘T", "Ctrl+T"],
    ["CmdOrCtrl+D", "⌘D", "Ctrl+D"],
    ["Shift+CmdOrCtrl+D", "⇧⌘D", "Ctrl+Shift+D"],
    ["Ctrl+Shift+CmdOrCtrl+D", "⌃⇧⌘D", "Ctrl+Shift+D"],
    ["CmdOrCtrl+S", "⌘S", "Ctrl+S"],
    ["CmdOrCtrl+C", "⌘C", "Ctrl+C"],
    ["CmdOrCtrl+'", "⌘'", "Ctrl+'"],
    ["CmdOrCtrl+Backspace", "⌘⌫", "Ctrl+Backspace"],
    ["Alt+CmdOrCtrl+C", "⌥⌘C", "Ctrl+Alt+C"],
    // Named keys, lower-case letters and a key the tables do not know.
    ["Escape", "⎋", "Esc"],
    ["Shift+return", "⇧↩", "Shift+Enter"],
    ["Alt+delete", "⌥⌦", "Alt+Del"],
    ["Up", "↑", "Up"],
    ["Ctrl+space", "⌃␣", "Ctrl+Space"],
    ["Tab", "⇥", "Tab"],
    ["cmd+k", "⌘K", "Ctrl+K"],
    ["CmdOrCtrl+PageDown", "⌘PageDown", "Ctrl+PageDown"],
  ])("%s shows as %s and %s", (text, mac, other) => {
    expect(formatShortcut(text, "mac")).toBe(mac);
    expect(formatShortcut(text, "other")).toBe(other);
  });
});

function press(key: string, modifiers: Partial<ShortcutKeyEvent> = {}): ShortcutKeyEvent {
  return { key, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, ...modifiers };
}

const ctrl = { ctrlKey: true };
const meta = { metaKey: true };

describe("matchesShortcut", () => {
  it.each([
    // Elsewhere than on macOS, Control is the primary modifier and Meta is never looked at.
    ["CmdOrCtrl+K", press("k", ctrl), "other", true],
    ["CmdOrCtrl+K", press("k", { ...ctrl, ...meta }), "other", true],
    ["CmdOrCtrl+K", press("k", meta), "other", false],
    ["CmdOrCtrl+K", press("K", { ...ctrl, shiftKey: true }), "other", false],
    ["Shift+CmdOrCtrl+D", press("D", { ...ctrl, shiftKey: true }), "other", true],
    ["Ctrl+Shift+CmdOrCtrl+D", press("D", { ...ctrl, shiftKey: true }), "other", true],
    ["Ctrl+CmdOrCtrl+F", press("f", ctrl), "other", true],
    ["Alt+CmdOrCtrl+C", press("c", { ...ctrl, altKey: true }), "other", true],
    ["Alt+CmdOrCtrl+C", press("c", ctrl), "other", false],
    ["CmdOrCtrl+Backspace", press("Backspace", ctrl), "other", true],
    ["CmdOrCtrl+[", press("[", ctrl), "other", true],
    ["F11", press("F11"), "other", true],
    ["F11", press("F11", ctrl), "other", false],
    // Control is the primary modifier there, so a shortcut that names only "Ctrl" never
    // matches: held, it differs from the missing primary; not held, from the "Ctrl".
    ["Ctrl+Space", press(" ", ctrl), "other", false],
    ["Ctrl+Space", press(" "), "other", false],
    ["Space", press(" ", ctrl), "other", false],
    // On macOS, Command is the primary modifier and Control is always compared.
    ["CmdOrCtrl+K", press("k", meta), "mac", true],
    ["CmdOrCtrl+K", press("k", ctrl), "mac", false],
    ["CmdOrCtrl+K", press("k", { ...ctrl, ...meta }), "mac", false],
    ["Ctrl+CmdOrCtrl+F", press("f", { ...ctrl, ...meta }), "mac", true],
    ["Ctrl+CmdOrCtrl+F", press("f", meta), "mac", false],
    ["Ctrl+K", press("k", meta), "mac", false],
    ["Shift+CmdOrCtrl+D", press("D", { ...ctrl, ...meta, shiftKey: true }), "mac", false],
    ["Ctrl+Shift+CmdOrCtrl+D", press("D", { ...ctrl, ...meta, shiftKey: true }), "mac", true],
    // Key names: the browser's and the grammar's spellings meet.
    ["Space", press(" "), "other", true],
    ["Space", press("Spacebar"), "other", true],
    ["Escape", press("Esc"), "other", true],
    ["esc", press("Escape"), "mac", true],
    ["Return", press("Enter"), "other", true],
    ["Up", press("ArrowUp"), "other", true],
    ["Right", press("ArrowLeft"), "other", false],
    ["Delete", press("Delete"), "other", true],
    ["Delete", press("Backspace"), "other", false],
  ] as const)("%s against %o on %s: %s", (text, event, platform, expected) => {
    expect(matchesShortcut(parseShortcut(text), event, platform)).toBe(expected);
  });
});

describe("platform class", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ["MacIntel", "mac"],
    ["Linux x86_64", "other"],
    ["Win32", "other"],
    ["", "other"],
  ] as const)("%s is %s, read anew on every call", (platformText, expected) => {
    vi.stubGlobal("navigator", { ...navigator, platform: platformText });
    expect(detectShortcutPlatform()).toBe(expected);
    const shown = formatShortcut("Shift+CmdOrCtrl+D");
    expect(shown).toBe(expected === "mac" ? "⇧⌘D" : "Ctrl+Shift+D");
    const pressed = press(
      "d",
      expected === "mac" ? { ...meta, shiftKey: true } : { ...ctrl, shiftKey: true },
    );
    expect(matchesShortcut(parseShortcut("Shift+CmdOrCtrl+D"), pressed)).toBe(true);
  });
});
