import { useEffect, useRef, useState } from "react";
import { useUIStore, type UiState } from "../stores/ui-store";

/**
 * Follows one open flag of the ui-store for a dialog: yields the flag and the element that had
 * the focus just before the flag was set (read in the store's own update, before the dialog
 * has taken the focus), and calls `onClose` whenever the flag is cleared, however that
 * happened.
 */
export function useOverlayFlag(
  select: (state: UiState) => boolean,
  onClose: () => void,
): { open: boolean; focusBefore: Element | null } {
  const open = useUIStore(select);
  const [focusBefore, setFocusBefore] = useState<Element | null>(null);
  const latest = useRef({ select, onClose });
  useEffect(() => {
    latest.current = { select, onClose };
  });
  useEffect(
    () =>
      useUIStore.subscribe((state, previous) => {
        const { select: flag, onClose: closed } = latest.current;
        if (flag(state) && !flag(previous)) setFocusBefore(document.activeElement);
        if (!flag(state) && flag(previous)) closed();
      }),
    [],
  );
  return { open, focusBefore };
}
