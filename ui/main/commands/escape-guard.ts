import { useEffect } from "react";

/**
 * Cancels the default action of every Escape press in the window and does nothing else.
 *
 * It listens on the window in the bubble phase, after every element and the document: dialogs
 * and popovers close on an Escape whose default action has not been cancelled yet, so a guard
 * that cancelled it on the way down would keep them open.
 */
export function installEscapeGuard(target: Window = window): () => void {
  const listener = (event: KeyboardEvent) => {
    if (event.key === "Escape") event.preventDefault();
  };
  target.addEventListener("keydown", listener);
  return () => target.removeEventListener("keydown", listener);
}

/** Mounted by the main window's root for the page's life. */
export function useEscapeGuard(): void {
  useEffect(() => installEscapeGuard(), []);
}
