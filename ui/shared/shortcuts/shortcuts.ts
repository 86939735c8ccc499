/**
 * The pages' accelerator grammar: a shortcut written as modifiers and one key joined by "+", in
 * any order ("Shift+CmdOrCtrl+D", "CmdOrCtrl+[", "F11"). The operations:
 * - `parseShortcut` reads a text into a `ParsedShortcut`;
 * - `formatShortcut` shows it as the platform writes shortcuts ("⇧⌘D" on macOS, "Ctrl+Shift+D"
 *   elsewhere), `shortcutKeys` as key caps;
 * - `matchesShortcut` tells whether a key press is that shortcut;
 * - `shortcutOn` picks a platform's text of a `ShortcutChord`.
 *
 * Modifier words, compared without regard to case: "CmdOrCtrl", "Cmd" and "Command" name the
 * platform's primary modifier (Command on macOS, Control elsewhere); "Ctrl" and "Control" the
 * Control key itself; "Shift"; "Alt" and "Option". Any other part is the key, kept as written
 * (the last one wins when there are several). "CommandOrControl", the native side's spelling,
 * is no modifier word here.
 *
 * Display and matching depend on the platform class, "mac" or "other"; both default to the
 * class detected from the browser's platform text on each call, and take it as an argument so
 * that callers (and tests) can ask for the other one.
 */

export type ShortcutPlatform = "mac" | "other";

/**
 * A shortcut whose chord depends on the platform class, for a macOS chord that would collapse
 * onto another (or mean nothing) where the primary modifier is Control itself: `other` is the
 * chord everywhere but macOS, and an absent `other` means no shortcut there.
 */
export interface PlatformShortcut {
  mac: string;
  other?: string;
}

/** A shortcut as commands declare it: one text for every platform, or one per platform class. */
export type ShortcutChord = string | PlatformShortcut;

/** The accelerator text of `chord` on `platform`, or undefined when it has none there. */
export function shortcutOn(
  chord: ShortcutChord | undefined,
  platform: ShortcutPlatform = detectShortcutPlatform(),
): string | undefined {
  if (chord === undefined || typeof chord === "string") return chord;
  return platform === "mac" ? chord.mac : chord.other;
}

export interface ParsedShortcut {
  /** The key part as written ("K", "[", "Backspace", "F11"); empty when the text names none. */
  key: string;
  /** The platform's primary modifier: Command on macOS, Control elsewhere. */
  cmdOrCtrl: boolean;
  /** The Control key itself. */
  ctrl: boolean;
  shift: boolean;
  /** Alt, which macOS calls Option. */
  alt: boolean;
}

/** What matching reads of a key press (a `KeyboardEvent` has all of it). */
export type ShortcutKeyEvent = Pick<
  KeyboardEvent,
  "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey"
>;

/** "mac" when the browser's platform text names a Mac, "other" everywhere else. */
export function detectShortcutPlatform(): ShortcutPlatform {
  return navigator.platform.toLowerCase().includes("mac") ? "mac" : "other";
}

const MODIFIER_WORDS: Record<string, keyof Omit<ParsedShortcut, "key">> = {
  cmdorctrl: "cmdOrCtrl",
  cmd: "cmdOrCtrl",
  command: "cmdOrCtrl",
  ctrl: "ctrl",
  control: "ctrl",
  shift: "shift",
  alt: "alt",
  option: "alt",
};

export function parseShortcut(text: string): ParsedShortcut {
  const parsed: ParsedShortcut = {
    key: "",
    cmdOrCtrl: false,
    ctrl: false,
    shift: false,
    alt: false,
  };
  for (const part of text.split("+")) {
    const modifier = MODIFIER_WORDS[part.toLowerCase()];
    if (modifier) parsed[modifier] = true;
    else parsed.key = part;
  }
  return parsed;
}

const KEY_DISPLAY: Record<ShortcutPlatform, Record<string, string>> = {
  mac: {
    escape: "⎋",
    enter: "↩",
    return: "↩",
    tab: "⇥",
    backspace: "⌫",
    delete: "⌦",
    up: "↑",
    down: "↓",
    left: "←",
    right: "→",
    space: "␣",
  },
  other: {
    escape: "Esc",
    enter: "Enter",
    return: "Enter",
    tab: "Tab",
    backspace: "Backspace",
    delete: "Del",
    up: "Up",
    down: "Down",
    left: "Left",
    right: "Right",
    space: "Space",
  },
};

function displayKey(key: string, platform: ShortcutPlatform): string {
  const named = KEY_DISPLAY[platform][key.toLowerCase()];
  if (named !== undefined) return named;
  return key.length === 1 ? key.toUpperCase() : key;
}

/**
 * The key caps of a shortcut, as the platform names them: on macOS the modifier symbols ⌃ ⌥ ⇧ ⌘
 * in that order, then the key; elsewhere "Ctrl" (once, for either Control modifier), "Alt",
 * "Shift" and the key.
 */
export function shortcutKeys(
  text: string,
  platform: ShortcutPlatform = detectShortcutPlatform(),
): string[] {
  const parsed = parseShortcut(text);
  const key = displayKey(parsed.key, platform);
  const caps: [boolean, string][] =
    platform === "mac"
      ? [
          [parsed.ctrl, "⌃"],
          [parsed.alt, "⌥"],
          [parsed.shift, "⇧"],
          [parsed.cmdOrCtrl, "⌘"],
        ]
      : [
          [parsed.cmdOrCtrl || parsed.ctrl, "Ctrl"],
          [parsed.alt, "Alt"],
          [parsed.shift, "Shift"],
        ];
  return [...caps.filter(([held]) => held).map(([, cap]) => cap), key];
}

/**
 * The text to show for a shortcut: its key caps with nothing between on macOS ("⌃⇧⌘D"), joined
 * with "+" elsewhere ("Ctrl+Shift+D").
 */
export function formatShortcut(
  text: string,
  platform: ShortcutPlatform = detectShortcutPlatform(),
): string {
  return shortcutKeys(text, platform).join(platform === "mac" ? "" : "+");
}

const LONG_KEY_NAMES: Record<string, string> = {
  esc: "escape",
  return: "enter",
  arrowup: "up",
  arrowdown: "down",
  arrowleft: "left",
  arrowright: "right",
  spacebar: "space",
};

/**
 * One spelling for a key, whether it comes from an accelerator text or from a key event's
 * `key`: the space character is "space", a single character is lower-cased, and a longer name
 * is lower-cased with the browser's names mapped to the grammar's ("ArrowUp" is "up", "Esc"
 * and "Escape" are "escape", "Return" is "enter").
 */
export function normalizeKey(key: string): string {
  if (key === " ") return "space";
  const lower = key.toLowerCase();
  if (key.length === 1) return lower;
  return LONG_KEY_NAMES[lower] ?? lower;
}

/**
 * Whether a key press is the shortcut. The primary modifier is Meta on macOS and Control
 * elsewhere; away from macOS the Meta key is never looked at, and Control is compared on its
 * own only when the shortcut has no primary modifier (which already demands it).
 */
export function matchesShortcut(
  parsed: ParsedShortcut,
  event: ShortcutKeyEvent,
  platform: ShortcutPlatform = detectShortcutPlatform(),
): boolean {
  const mac = platform === "mac";
  const primary = mac ? event.metaKey : event.ctrlKey;
  if (parsed.cmdOrCtrl !== primary) return false;
  if ((mac || !parsed.cmdOrCtrl) && parsed.ctrl !== event.ctrlKey) return false;
  if (parsed.shift !== event.shiftKey || parsed.alt !== event.altKey) return false;
  return normalizeKey(parsed.key) === normalizeKey(event.key);
}
