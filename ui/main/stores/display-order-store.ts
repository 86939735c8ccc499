import { create } from "zustand";
import { createJSONStorage, devtools, persist, type StateStorage } from "zustand/middleware";
import type { TaskStatus } from "../../shared/bindings";
import { safeLocalStorage } from "./safe-storage";

export const DISPLAY_ORDER_STORAGE_KEY = "display-order-storage";
const STORAGE_VERSION = 1;

export type HeadingColor =
  "default" | "blue" | "teal" | "purple" | "amber" | "pink" | "green" | "red";

/** A heading of the Today view. */
export interface TodayHeading {
  id: string;
  title: string;
  color: HeadingColor;
}

type IdMap = Record<string, string[]>;

export interface DisplayOrders {
  sidebarAreaOrder: string[] | null;
  sidebarProjectOrder: IdMap | null;
  inboxOrder: string[] | null;
  projectTaskOrder: IdMap | null;
  areaTaskOrder: IdMap | null;
  todaySectionOrder: IdMap | null;
  todayHeadings: Record<string, TodayHeading> | null;
  kanbanColumnOrder: Record<string, Partial<Record<TaskStatus, string[]>>> | null;
}

export interface DisplayOrderState extends DisplayOrders {
  setSidebarAreaOrder: (ids: string[]) => void;
  setSidebarProjectOrder: (key: string, ids: string[]) => void;
  setSidebarProjectOrderBatch: (orders: IdMap) => void;
  setInboxOrder: (ids: string[]) => void;
  setProjectTaskOrder: (projectId: string, ids: string[]) => void;
  setAreaTaskOrder: (key: string, ids: string[]) => void;
  setTodaySectionOrder: (sectionId: string, itemIds: string[]) => void;
  setTodayHeading: (id: string, heading: TodayHeading) => void;
  deleteTodayHeading: (id: string) => void;
  setKanbanColumnOrder: (context: string, status: TaskStatus, ids: string[]) => void;
  resetAllOrder: () => void;
}

const noOrders: DisplayOrders = {
  sidebarAreaOrder: null,
  sidebarProjectOrder: null,
  inboxOrder: null,
  projectTaskOrder: null,
  areaTaskOrder: null,
  todaySectionOrder: null,
  todayHeadings: null,
  kanbanColumnOrder: null,
};

/**
 * A stored record of another version is not read (there is no migration), and is left as it was.
 */
const versionedStorage: StateStorage = {
  ...safeLocalStorage,
  getItem: (name) => {
    const text = safeLocalStorage.getItem(name) as string | null;
    if (text === null) return null;
    try {
      const record = JSON.parse(text) as { version?: unknown };
      return record.version === STORAGE_VERSION ? text : null;
    } catch {
      return null;
    }
  },
};

export const useDisplayOrderStore = create<DisplayOrderState>()(
  devtools(
    persist(
      (set) => ({
        ...noOrders,
        setSidebarAreaOrder: (ids) =>
          set({ sidebarAreaOrder: ids }, undefined, "setSidebarAreaOrder"),
        setSidebarProjectOrder: (key, ids) =>
          set(
            (s) => ({ sidebarProjectOrder: { ...s.sidebarProjectOrder, [key]: ids } }),
            undefined,
            "setSidebarProjectOrder",
          ),
        setSidebarProjectOrderBatch: (orders) =>
          set(
            (s) => ({ sidebarProjectOrder: { ...s.sidebarProjectOrder, ...orders } }),
            undefined,
            "setSidebarProjectOrderBatch",
          ),
        setInboxOrder: (ids) => set({ inboxOrder: ids }, undefined, "setInboxOrder"),
        setProjectTaskOrder: (projectId, ids) =>
          set(
            (s) => ({ projectTaskOrder: { ...s.projectTaskOrder, [projectId]: ids } }),
            undefined,
            "setProjectTaskOrder",
          ),
        setAreaTaskOrder: (key, ids) =>
          set(
            (s) => ({ areaTaskOrder: { ...s.areaTaskOrder, [key]: ids } }),
            undefined,
            "setAreaTaskOrder",
          ),
        setTodaySectionOrder: (sectionId, itemIds) =>
          set(
            (s) => ({ todaySectionOrder: { ...s.todaySectionOrder, [sectionId]: itemIds } }),
            undefined,
            "setTodaySectionOrder",
          ),
        setTodayHeading: (id, heading) =>
          set(
            (s) => ({ todayHeadings: { ...s.todayHeadings, [id]: heading } }),
            undefined,
            "setTodayHeading",
          ),
        deleteTodayHeading: (id) =>
          set(
            (s) => {
              if (s.todayHeadings === null) return {};
              const rest = { ...s.todayHeadings };
              delete rest[id];
              return { todayHeadings: Object.keys(rest).length > 0 ? rest : null };
            },
            undefined,
            "deleteTodayHeading",
          ),
        setKanbanColumnOrder: (context, status, ids) =>
          set(
            (s) => ({
              kanbanColumnOrder: {
                ...s.kanbanColumnOrder,
                [context]: { ...s.kanbanColumnOrder?.[context], [status]: ids },
              },
            }),
            undefined,
            "setKanbanColumnOrder",
          ),
        resetAllOrder: () => set({ ...noOrders }, undefined, "resetAllOrder"),
      }),
      {
        name: DISPLAY_ORDER_STORAGE_KEY,
        version: STORAGE_VERSION,
        storage: createJSONStorage(() => versionedStorage),
        partialize: (s): DisplayOrders => ({
          sidebarAreaOrder: s.sidebarAreaOrder,
          sidebarProjectOrder: s.sidebarProjectOrder,
          inboxOrder: s.inboxOrder,
          projectTaskOrder: s.projectTaskOrder,
          areaTaskOrder: s.areaTaskOrder,
          todaySectionOrder: s.todaySectionOrder,
          todayHeadings: s.todayHeadings,
          kanbanColumnOrder: s.kanbanColumnOrder,
        }),
      },
    ),
    { name: "display-order-store", enabled: false },
  ),
);

type ListKey = "sidebarAreaOrder" | "inboxOrder";
type MapKey = "sidebarProjectOrder" | "projectTaskOrder" | "areaTaskOrder" | "todaySectionOrder";
const LIST_KEYS: readonly ListKey[] = ["sidebarAreaOrder", "inboxOrder"];
const MAP_KEYS: readonly MapKey[] = [
  "sidebarProjectOrder",
  "projectTaskOrder",
  "areaTaskOrder",
  "todaySectionOrder",
];

/**
 * Makes the order changes `change` makes, and gives back what undoes them: each stored list
 * they replaced is put back as it was, unless something else has replaced it since. A move
 * whose vault update fails puts its task back where it was with it.
 */
export function changeOrdersUndoably(change: () => void): () => void {
  const before = useDisplayOrderStore.getState();
  change();
  const after = useDisplayOrderStore.getState();
  return () => {
    const now = useDisplayOrderStore.getState();
    const patch: Partial<DisplayOrders> = {};
    for (const key of LIST_KEYS)
      if (after[key] !== before[key] && now[key] === after[key]) patch[key] = before[key];
    for (const key of MAP_KEYS) {
      const was = before[key] ?? {};
      const made = after[key] ?? {};
      if (was === made) continue;
      const restored: IdMap = { ...now[key] };
      let changed = false;
      for (const id of new Set([...Object.keys(was), ...Object.keys(made)])) {
        if (made[id] === was[id] || now[key]?.[id] !== made[id]) continue;
        if (was[id] === undefined) delete restored[id];
        else restored[id] = was[id];
        changed = true;
      }
      if (changed) patch[key] = restored;
    }
    if (Object.keys(patch).length > 0) useDisplayOrderStore.setState(patch);
  };
}
