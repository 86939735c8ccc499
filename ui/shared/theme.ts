export type ThemeChoice = "light" | "dark" | "system";

export const THEME_STORAGE_KEY = "ui-theme";
export const THEME_CHANGED_EVENT = "theme-changed";

export function isThemeChoice(value: unknown): value is ThemeChoice {
  return value === "light" || value === "dark" || value === "system";
}

export function readStoredTheme(storageKey = THEME_STORAGE_KEY): string | null {
  try {
    return window.localStorage.getItem(storageKey);
  } catch {
    return null;
  }
}

export function systemPrefersDark(): boolean {
  return (
    typeof window.matchMedia === "function" &&
    window.matchMedia("(prefers-color-scheme: dark)").matches
  );
}

/** Puts exactly one of "light" and "dark" on the document's root element. */
export function setRootThemeClass(themeClass: string): void {
  const root = document.documentElement;
  root.classList.remove("light", "dark");
  root.classList.add(themeClass);
}

/**
 * Applies the theme the main window stored. Any stored value other than "system" becomes the
 * class itself; the system's appearance is read once, not followed.
 */
export function applyStoredTheme(): void {
  const stored = readStoredTheme() ?? "system";
  if (stored === "system") setRootThemeClass(systemPrefersDark() ? "dark" : "light");
  else setRootThemeClass(stored);
}
