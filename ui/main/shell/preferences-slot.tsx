/**
 * The preferences dialog's place among the window's overlays; it shows itself while the
 * ui-store's `preferencesOpen` is set. Until the dialog exists nothing is drawn.
 */
export function PreferencesDialogSlot() {
  return null;
}
