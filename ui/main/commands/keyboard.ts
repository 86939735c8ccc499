import { useEffect } from "react";
import { matchesShortcut, parseShortcut, shortcutOn } from "../../shared/shortcuts/shortcuts";
import { isEditing } from "./availability";
import { getCommandContext } from "./context";
import { executeCommand, getAllCommands } from "./registry";
import type { CommandContext } from "./types";

/**
 * The window's shortcut dispatcher for one key press: the first available command whose
 * shortcut matches runs, and the press's default action is cancelled. A press that an element
 * has already handled, or one typed into an editable field, is left alone. The command is
 * started, not awaited, and its outcome is not looked at.
 */
export function dispatchShortcut(event: KeyboardEvent, context: CommandContext): void {
  try {
    if (event.defaultPrevented || isEditing()) return;
    const command = getAllCommands(context).find((candidate) => {
      const shortcut = shortcutOn(candidate.shortcut);
      return shortcut !== undefined && matchesShortcut(parseShortcut(shortcut), event);
    });
    if (!command) return;
    event.preventDefault();
    void executeCommand(command.id, context);
  } catch {
    // A key press never fails: whatever went wrong leaves the press to the page.
  }
}

/**
 * Listens on the document in the bubble phase, so that the elements on the press's way have
 * handled it first; the listener goes when `target` is done with it.
 */
export function installShortcutDispatcher(
  context: CommandContext = getCommandContext(),
  target: Document = document,
): () => void {
  const listener = (event: KeyboardEvent) => dispatchShortcut(event, context);
  target.addEventListener("keydown", listener);
  return () => target.removeEventListener("keydown", listener);
}

/** Mounted by the main layout: the shortcuts work while the layout is on screen. */
export function useShortcutDispatcher(): void {
  useEffect(() => installShortcutDispatcher(), []);
}
