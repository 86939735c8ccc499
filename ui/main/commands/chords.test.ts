import { describe, expect, it } from "vitest";
import { QUICK_PANE_SHORTCUTS } from "../../quick-pane/form";
import {
  formatShortcut,
  shortcutOn,
  type ShortcutPlatform,
} from "../../shared/shortcuts/shortcuts";
import { staticCommandLists } from "./index";

// Every chord of the main window as each platform class shows it (the README's table).
const MAIN_WINDOW: [id: string, mac: string | null, other: string | null][] = [
  ["toggle-command-palette", "⌘K", "Ctrl+K"],
  ["quick-search", "⌘P", "Ctrl+P"],
  ["create-task", "⌘N", "Ctrl+N"],
  ["toggle-left-sidebar", "⌘1", "Ctrl+1"],
  ["toggle-right-sidebar", "⌘2", "Ctrl+2"],
  ["toggle-fullscreen", "⌃⌘F", "F11"],
  ["navigate-today", "⌘3", "Ctrl+3"],
  ["navigate-this-week", "⌘4", "Ctrl+4"],
  ["navigate-inbox", "⌘5", "Ctrl+5"],
  ["navigate-calendar", "⌘6", "Ctrl+6"],
  ["go-back", "⌘[", "Ctrl+["],
  ["go-forward", "⌘]", "Ctrl+]"],
  ["open-preferences", "⌘,", "Ctrl+,"],
  ["window-close", "⌘W", "Ctrl+W"],
  ["window-minimize", "⌘M", "Ctrl+M"],
  ["window-fullscreen", "F11", null],
  ["set-scheduled-today", "⌘T", "Ctrl+T"],
  ["edit-scheduled-date", "⌘D", "Ctrl+D"],
  ["edit-due-date", "⇧⌘D", "Ctrl+Shift+D"],
  ["edit-defer-date", "⌃⇧⌘D", "Alt+Shift+D"],
  ["edit-status", "⌘S", "Ctrl+S"],
  ["copy-task-title", "⌘C", "Ctrl+C"],
  ["duplicate-task", "⌘'", "Ctrl+'"],
  ["delete-task", "⌘⌫", "Ctrl+Backspace"],
  ["copy-file-path", "⌥⌘C", "Ctrl+Alt+C"],
];

const QUICK_PANE: [action: string, mac: string, other: string][] = [
  ["scheduleToday", "⌘T", "Ctrl+T"],
  ["open scheduled", "⌘D", "Ctrl+D"],
  ["open due", "⇧⌘D", "Ctrl+Shift+D"],
  ["open defer", "⌃⇧⌘D", "Alt+Shift+D"],
  ["open status", "⌘S", "Ctrl+S"],
  ["toggleNotes", "⇧⌘↩", "Ctrl+Shift+Enter"],
  ["save", "⌘↩", "Ctrl+Enter"],
];

const commands = staticCommandLists.flat();
const platforms: [ShortcutPlatform, 1 | 2][] = [
  ["mac", 1],
  ["other", 2],
];

function shown(chord: Parameters<typeof shortcutOn>[0], platform: ShortcutPlatform) {
  const text = shortcutOn(chord, platform);
  return text === undefined ? null : formatShortcut(text, platform);
}

describe.each(platforms)("the chords on %s", (platform, column) => {
  it("are the table's", () => {
    const table = commands
      .filter((command) => command.shortcut !== undefined)
      .map((command) => [command.id, shown(command.shortcut, platform)]);
    expect(table).toEqual(MAIN_WINDOW.map((row) => [row[0], row[column]]));
  });

  // The shown text names the keys held, in one order: two commands with one text share a chord.
  it("belong to one command each, and to one quick-pane action each", () => {
    const mainChords = MAIN_WINDOW.map((row) => row[column]).filter((chord) => chord !== null);
    expect(new Set(mainChords).size).toBe(mainChords.length);
    const paneChords = QUICK_PANE_SHORTCUTS.map(({ shortcut }) => shown(shortcut, platform));
    expect(new Set(paneChords).size).toBe(paneChords.length);
  });

  it("open the same picker in the quick pane as in the main window", () => {
    const pane = QUICK_PANE_SHORTCUTS.map(({ action, shortcut }) => [
      action.kind === "open" ? `open ${action.popover}` : action.kind,
      shown(shortcut, platform),
    ]);
    expect(pane).toEqual(QUICK_PANE.map((row) => [row[0], row[column]]));
    const byId = new Map(commands.map((command) => [command.id, command]));
    for (const [field, id] of [
      ["scheduled", "edit-scheduled-date"],
      ["due", "edit-due-date"],
      ["defer", "edit-defer-date"],
      ["status", "edit-status"],
    ]) {
      expect(pane.find(([action]) => action === `open ${field}`)?.[1]).toBe(
        shown(byId.get(id)?.shortcut, platform),
      );
    }
  });
});

// The native menu shows an accelerator only when its parser takes it, and it refuses Control
// named twice (Ctrl with CmdOrCtrl, which is Control there too).
it("names Control once in every chord away from macOS", () => {
  for (const { shortcut } of [...commands, ...QUICK_PANE_SHORTCUTS]) {
    const text = shortcutOn(shortcut, "other");
    if (text === undefined) continue;
    const controls = text.split("+").filter((part) => /^(ctrl|control|cmdorctrl)$/i.test(part));
    expect(controls.length, text).toBeLessThanOrEqual(1);
  }
});
