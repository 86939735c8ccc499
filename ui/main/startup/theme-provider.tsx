import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useState,
  type ReactNode,
} from "react";
import { noteStorageWrite } from "../../shared/before-close";
import { emit } from "../../shared/platform/events";
import {
  isThemeChoice,
  readStoredTheme,
  setRootThemeClass,
  THEME_CHANGED_EVENT,
  THEME_STORAGE_KEY,
  type ThemeChoice,
} from "../../shared/theme";
import { usePreferences } from "../data/preferences";

export interface ThemeContextValue {
  theme: ThemeChoice;
  setTheme: (choice: ThemeChoice) => void;
}

const ThemeContext = createContext<ThemeContextValue>({ theme: "system", setTheme: () => {} });

export function useTheme(): ThemeContextValue {
  return useContext(ThemeContext);
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

export interface ThemeProviderProps {
  children: ReactNode;
  defaultTheme?: ThemeChoice;
  storageKey?: string;
}

export function ThemeProvider({
  children,
  defaultTheme = "system",
  storageKey = THEME_STORAGE_KEY,
}: ThemeProviderProps) {
  const [theme, setThemeState] = useState<ThemeChoice>(() => {
    const stored = readStoredTheme(storageKey);
    return isThemeChoice(stored) ? stored : defaultTheme;
  });
  const [adopted, setAdopted] = useState(false);
  const preferences = usePreferences();

  // The saved preference wins once per page load, before paint; it is not written back.
  const preferred = preferences.data?.theme;
  if (!adopted && preferred) {
    setAdopted(true);
    setThemeState(isThemeChoice(preferred) ? preferred : "light");
  }

  useLayoutEffect(() => {
    if (theme !== "system") {
      setRootThemeClass(theme === "dark" ? "dark" : "light");
      return;
    }
    const media = typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
    const apply = () => setRootThemeClass(media?.matches ? "dark" : "light");
    apply();
    media?.addEventListener("change", apply);
    return () => media?.removeEventListener("change", apply);
  }, [theme]);

  const setTheme = useCallback(
    (choice: ThemeChoice) => {
      try {
        window.localStorage.setItem(storageKey, choice);
        noteStorageWrite();
      } catch {
        // Without storage the choice lasts until the page is loaded again.
      }
      setThemeState(choice);
      emit(THEME_CHANGED_EVENT, { theme: choice }).catch(() => {});
    },
    [storageKey],
  );
  const value = useMemo(() => ({ theme, setTheme }), [theme, setTheme]);

  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}
