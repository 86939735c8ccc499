import { create } from "zustand";
import { devtools } from "zustand/middleware";

export interface UiState {
  leftSidebarVisible: boolean;
  rightSidebarVisible: boolean;
  commandPaletteOpen: boolean;
  quickSearchOpen: boolean;
  preferencesOpen: boolean;
  collapsedAreaIds: ReadonlySet<string>;
  toggleLeftSidebar: () => void;
  setLeftSidebarVisible: (visible: boolean) => void;
  toggleRightSidebar: () => void;
  setRightSidebarVisible: (visible: boolean) => void;
  toggleCommandPalette: () => void;
  setCommandPaletteOpen: (open: boolean) => void;
  setQuickSearchOpen: (open: boolean) => void;
  togglePreferences: () => void;
  setPreferencesOpen: (open: boolean) => void;
  toggleAreaCollapsed: (areaId: string) => void;
  setAreaCollapsed: (areaId: string, collapsed: boolean) => void;
  collapseAllAreas: (areaIds: readonly string[]) => void;
  expandAllAreas: () => void;
}

export const useUIStore = create<UiState>()(
  devtools(
    (set) => ({
      leftSidebarVisible: true,
      rightSidebarVisible: true,
      commandPaletteOpen: false,
      quickSearchOpen: false,
      preferencesOpen: false,
      collapsedAreaIds: new Set<string>(),
      toggleLeftSidebar: () =>
        set((s) => ({ leftSidebarVisible: !s.leftSidebarVisible }), undefined, "toggleLeftSidebar"),
      setLeftSidebarVisible: (visible) =>
        set({ leftSidebarVisible: visible }, undefined, "setLeftSidebarVisible"),
      toggleRightSidebar: () =>
        set(
          (s) => ({ rightSidebarVisible: !s.rightSidebarVisible }),
          undefined,
          "toggleRightSidebar",
        ),
      setRightSidebarVisible: (visible) =>
        set({ rightSidebarVisible: visible }, undefined, "setRightSidebarVisible"),
      toggleCommandPalette: () =>
        set(
          (s) => ({ commandPaletteOpen: !s.commandPaletteOpen }),
          undefined,
          "toggleCommandPalette",
        ),
      setCommandPaletteOpen: (open) =>
        set({ commandPaletteOpen: open }, undefined, "setCommandPaletteOpen"),
      setQuickSearchOpen: (open) => set({ quickSearchOpen: open }, undefined, "setQuickSearchOpen"),
      togglePreferences: () =>
        set((s) => ({ preferencesOpen: !s.preferencesOpen }), undefined, "togglePreferences"),
      setPreferencesOpen: (open) => set({ preferencesOpen: open }, undefined, "setPreferencesOpen"),
      toggleAreaCollapsed: (areaId) =>
        set(
          (s) => {
            const next = new Set(s.collapsedAreaIds);
            if (next.has(areaId)) next.delete(areaId);
            else next.add(areaId);
            return { collapsedAreaIds: next };
          },
          undefined,
          "toggleAreaCollapsed",
        ),
      setAreaCollapsed: (areaId, collapsed) =>
        set(
          (s) => {
            const next = new Set(s.collapsedAreaIds);
            if (collapsed) next.add(areaId);
            else next.delete(areaId);
            return { collapsedAreaIds: next };
          },
          undefined,
          "setAreaCollapsed",
        ),
      collapseAllAreas: (areaIds) =>
        set({ collapsedAreaIds: new Set(areaIds) }, undefined, "collapseAllAreas"),
      expandAllAreas: () =>
        set({ collapsedAreaIds: new Set<string>() }, undefined, "expandAllAreas"),
    }),
    { name: "ui-store", enabled: false },
  ),
);
