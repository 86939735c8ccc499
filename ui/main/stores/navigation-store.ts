import { create } from "zustand";
import { devtools } from "zustand/middleware";
import type { Area, Project } from "../../shared/bindings";
import { queryClient } from "../data/query-client";
import { vaultKeys } from "../data/keys";

export type NavView = "today" | "this-week" | "inbox" | "calendar";

export type Selection =
  | { type: "nav"; id: NavView }
  | { type: "area"; id: string }
  | { type: "project"; id: string }
  | { type: "no-area" };

const HISTORY_LIMIT = 50;
const TODAY: Selection = { type: "nav", id: "today" };

export function selectionsEqual(a: Selection, b: Selection): boolean {
  if (a.type !== b.type) return false;
  if (a.type === "no-area") return true;
  return a.id === (b as { id: string }).id;
}

/** Fixed views are always valid; an area or project only while it is in the cached list. */
export function isSelectionValid(selection: Selection): boolean {
  if (selection.type === "nav" || selection.type === "no-area") return true;
  const key = selection.type === "area" ? vaultKeys.areas() : vaultKeys.projects();
  const list = queryClient.getQueryData<(Area | Project)[]>(key);
  return list?.some((entity) => entity.id === selection.id) ?? false;
}

export interface NavigationState {
  selection: Selection;
  history: Selection[];
  future: Selection[];
  navigate: (selection: Selection) => void;
  goBack: () => void;
  goForward: () => void;
  canGoBack: () => boolean;
  canGoForward: () => boolean;
  resetNavigation: () => void;
}

export const useNavigationStore = create<NavigationState>()(
  devtools(
    (set, get) => ({
      selection: TODAY,
      history: [],
      future: [],
      navigate: (selection) => {
        const { selection: current, history } = get();
        if (selectionsEqual(selection, current)) return;
        set(
          { selection, history: [...history, current].slice(-HISTORY_LIMIT), future: [] },
          undefined,
          "navigate",
        );
      },
      goBack: () => {
        const { selection, history, future } = get();
        if (history.length === 0) return;
        let k = history.length - 1;
        while (k >= 0 && !isSelectionValid(history[k])) k--;
        if (k < 0) {
          set({ history: [] }, undefined, "goBack");
          return;
        }
        set(
          { selection: history[k], history: history.slice(0, k), future: [selection, ...future] },
          undefined,
          "goBack",
        );
      },
      goForward: () => {
        const { selection, history, future } = get();
        if (future.length === 0) return;
        const k = future.findIndex(isSelectionValid);
        if (k < 0) {
          set({ future: [] }, undefined, "goForward");
          return;
        }
        set(
          {
            selection: future[k],
            future: future.slice(k + 1),
            history: [...history, selection].slice(-HISTORY_LIMIT),
          },
          undefined,
          "goForward",
        );
      },
      canGoBack: () => get().history.length > 0,
      canGoForward: () => get().future.length > 0,
      resetNavigation: () =>
        set({ selection: TODAY, history: [], future: [] }, undefined, "resetNavigation"),
    }),
    { name: "navigation-store", enabled: false },
  ),
);
