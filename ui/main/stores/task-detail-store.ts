import { create } from "zustand";
import { devtools } from "zustand/middleware";
import { useUIStore } from "./ui-store";

export type FocusField = "title" | "status" | "scheduled" | "due" | "defer";

export interface TaskDetailState {
  openTaskId: string | null;
  pendingFocusField: FocusField | null;
  setOpenTaskId: (id: string | null) => void;
  openTask: (id: string, field?: FocusField | null) => void;
  closeTask: () => void;
  clearPendingFocus: () => void;
  focusField: (field: FocusField) => void;
}

export const useTaskDetailStore = create<TaskDetailState>()(
  devtools(
    (set) => ({
      openTaskId: null,
      pendingFocusField: null,
      setOpenTaskId: (id) => set({ openTaskId: id }, undefined, "setOpenTaskId"),
      openTask: (id, field = null) => {
        set({ openTaskId: id, pendingFocusField: field }, undefined, "openTask");
        useUIStore.getState().setRightSidebarVisible(true);
      },
      closeTask: () => set({ openTaskId: null, pendingFocusField: null }, undefined, "closeTask"),
      clearPendingFocus: () => set({ pendingFocusField: null }, undefined, "clearPendingFocus"),
      focusField: (field) => {
        set({ pendingFocusField: field }, undefined, "focusField");
        useUIStore.getState().setRightSidebarVisible(true);
      },
    }),
    { name: "task-detail-store", enabled: false },
  ),
);
