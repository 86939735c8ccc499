/**
 * The chords that the main window's task commands and the quick pane share, so that both show
 * and honour the same keys. Where the primary modifier is Control, the macOS defer chord
 * (Control, Shift and Command with D) would be the due chord: there it is Alt+Shift+D, which no
 * common desktop takes (Control with Alt belongs to the desktop, Alt alone to menu mnemonics).
 */
import type { ShortcutChord } from "./shortcuts";

export const TASK_FIELD_SHORTCUTS = {
  scheduleToday: "CmdOrCtrl+T",
  scheduled: "CmdOrCtrl+D",
  due: "Shift+CmdOrCtrl+D",
  defer: { mac: "Ctrl+Shift+CmdOrCtrl+D", other: "Alt+Shift+D" },
  status: "CmdOrCtrl+S",
} as const satisfies Record<string, ShortcutChord>;
