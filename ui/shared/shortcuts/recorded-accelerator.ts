import { getPlatform, type Platform } from "../platform/os";

/**
 * What the shortcut recorder makes of a key press, and how it shows an accelerator text. These
 * texts are the native side's global-shortcut grammar (modifiers, then one key named by its key
 * code), not the page's own command accelerators.
 */

// Keys that are modifiers on their own: pressing one records nothing.
const MODIFIER_KEYS = new Set([
  "Control",
  "Shift",
  "Alt",
  "AltGraph",
  "Meta",
  "ContextMenu",
  "OS",
  "Super",
  "Hyper",
]);

export type RecordedKeyEvent = Pick<
  KeyboardEvent,
  "key" | "code" | "ctrlKey" | "metaKey" | "shiftKey" | "altKey"
>;

/**
 * Whether a key is the Super (Windows) key. The web view off macOS does not always set the Meta
 * flag while it is held, so the recorder follows its presses and releases itself.
 */
export function isSuperKey(event: Pick<KeyboardEvent, "key" | "code">): boolean {
  return (
    event.key === "Meta" ||
    event.key === "OS" ||
    event.key === "Super" ||
    /^(?:Meta|OS)(?:Left|Right)$/.test(event.code)
  );
}

/** The key of an accelerator from a physical key code: "KeyK" is K, "Numpad5" is Num5. */
export function keyFromCode(code: string): string {
  const letterOrDigit = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code);
  if (letterOrDigit) return letterOrDigit[1] ?? letterOrDigit[2];
  if (code.startsWith("Numpad")) return `Num${code.slice("Numpad".length)}`;
  return code;
}

/**
 * The accelerator text of a key press, or null when it is no combination (a modifier alone, or
 * no modifier at all). On macOS Command and Control both are the primary modifier. Elsewhere
 * the Meta flag (or `superHeld`) is the Super (Windows) key, which is recorded as "Super": it is
 * not Control, and a shortcut recorded with it must neither turn into a Control shortcut nor
 * lose it.
 */
export function acceleratorFromKeyEvent(
  event: RecordedKeyEvent,
  platform: Platform = getPlatform(),
  superHeld = false,
): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const mac = platform === "macos";
  const modifiers: string[] = [];
  if (event.ctrlKey || (mac && event.metaKey)) modifiers.push("CmdOrCtrl");
  if (event.shiftKey) modifiers.push("Shift");
  if (event.altKey) modifiers.push("Alt");
  if (!mac && (event.metaKey || superHeld)) modifiers.push("Super");
  if (modifiers.length === 0 || !event.code) return null;
  return [...modifiers, keyFromCode(event.code)].join("+");
}

// Each name is replaced wherever it occurs, whatever its case, in this order.
const DISPLAY_NAMES: readonly (readonly [name: string, mac: string, other: string])[] = [
  ["CommandOrControl", "⌘", "Ctrl"],
  ["CmdOrCtrl", "⌘", "Ctrl"],
  ["Command", "⌘", "⌘"],
  ["Control", "⌃", "Ctrl"],
  ["Ctrl", "⌃", "Ctrl"],
  ["Shift", "⇧", "Shift"],
  ["Alt", "⌥", "Alt"],
  ["Super", "⌘", "Win"],
  ["Period", ".", "."],
  ["Comma", ",", ","],
  ["Backslash", "\\", "\\"],
  ["Slash", "/", "/"],
  ["BracketLeft", "[", "["],
  ["BracketRight", "]", "]"],
  ["Semicolon", ";", ";"],
  ["Backquote", "`", "`"],
  ["Quote", "'", "'"],
  ["Minus", "-", "-"],
  ["Equal", "=", "="],
  ["Space", "Space", "Space"],
  ["Enter", "↵", "↵"],
  ["Escape", "Esc", "Esc"],
  ["Backspace", "⌫", "⌫"],
  ["Delete", "⌦", "⌦"],
  ["ArrowUp", "↑", "↑"],
  ["ArrowDown", "↓", "↓"],
  ["ArrowLeft", "←", "←"],
  ["ArrowRight", "→", "→"],
  ["Tab", "⇥", "⇥"],
];

const DISPLAY_PATTERNS = DISPLAY_NAMES.map(
  ([name, mac, other]) => [new RegExp(name, "gi"), mac, other] as const,
);

/** An accelerator text as the recorder shows it: ⌘⇧. on macOS, Ctrl+Shift+. elsewhere. */
export function displayAccelerator(text: string, platform: Platform = getPlatform()): string {
  const mac = platform === "macos";
  let shown = text;
  for (const [pattern, onMac, elsewhere] of DISPLAY_PATTERNS) {
    // A function, so that "$" or "\" in a replacement stay literal.
    shown = shown.replace(pattern, () => (mac ? onMac : elsewhere));
  }
  return mac ? shown.replaceAll("+", "") : shown;
}
