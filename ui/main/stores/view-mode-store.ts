import { create } from "zustand";
import { createJSONStorage, devtools, persist } from "zustand/middleware";
import { safeLocalStorage } from "./safe-storage";

export type ViewMode = "list" | "kanban" | "calendar";

/** The kind of view whose mode is kept: "area" serves every area's view and No Area alike. */
export type ViewModeKey = "this-week" | "project" | "area";

export const VIEW_MODE_STORAGE_KEY = "view-mode-storage";
const STORAGE_VERSION = 1;

/** The modes each kind of view offers, in toggle order; the first is its default. */
export const viewModeOptions: Readonly<Record<ViewModeKey, readonly ViewMode[]>> = {
  "this-week": ["calendar", "kanban"],
  project: ["list", "kanban"],
  area: ["list", "kanban"],
};

const defaultModes = (): Record<ViewModeKey, ViewMode> => ({
  "this-week": "calendar",
  project: "list",
  area: "list",
});

export interface ViewModeState {
  modes: Record<ViewModeKey, ViewMode>;
  setViewMode: (key: ViewModeKey, mode: ViewMode) => void;
}

/**
 * A stored map lays its entries over the defaults: a key it lacks keeps its default, and so does
 * a key whose stored mode that kind of view does not offer.
 */
function mergeStored(stored: unknown, current: ViewModeState): ViewModeState {
  const modes = defaultModes();
  const storedModes = (stored as { modes?: unknown } | undefined)?.modes;
  if (typeof storedModes === "object" && storedModes !== null) {
    for (const key of Object.keys(modes) as ViewModeKey[]) {
      const mode = (storedModes as Record<string, unknown>)[key];
      if (viewModeOptions[key].includes(mode as ViewMode)) modes[key] = mode as ViewMode;
    }
  }
  return { ...current, modes };
}

// A stored record of another version is not used (zustand writes the console error) and the
// defaults stay; there is no migration.
export const useViewModeStore = create<ViewModeState>()(
  devtools(
    persist(
      (set) => ({
        modes: defaultModes(),
        setViewMode: (key, mode) =>
          set((s) => ({ modes: { ...s.modes, [key]: mode } }), undefined, "setViewMode"),
      }),
      {
        name: VIEW_MODE_STORAGE_KEY,
        version: STORAGE_VERSION,
        storage: createJSONStorage(() => safeLocalStorage),
        partialize: (s) => ({ modes: s.modes }),
        merge: mergeStored,
      },
    ),
    { name: "view-mode-store", enabled: false },
  ),
);

/** A view's display mode: the stored one or the default, its setter, and the modes offered. */
export function useViewMode(key: ViewModeKey) {
  const viewMode = useViewModeStore((s) => s.modes[key]);
  const store = useViewModeStore((s) => s.setViewMode);
  return {
    viewMode,
    setViewMode: (mode: ViewMode) => store(key, mode),
    availableModes: viewModeOptions[key],
  };
}
