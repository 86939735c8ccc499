import { create } from "zustand";
import { devtools } from "zustand/middleware";

/**
 * A creating action of a view or a list: it creates a task after the given one (null: where
 * the view puts new tasks) and yields the new task's id, at once or later, or nothing when it
 * created none.
 */
export type CreateTaskHandler = (
  afterTaskId: string | null,
) => string | null | undefined | void | Promise<string | null | undefined | void>;

export interface ViewDefaultRegistration {
  handler: CreateTaskHandler;
  /** What the view does with the new id, as a rule: start editing its title. */
  onTaskCreated?: (taskId: string) => void;
}

export interface ActiveListRegistration {
  handler: CreateTaskHandler;
  selectedTaskId: string | null;
  setEditingTaskId?: (taskId: string | null) => void;
  setSelectedIndex?: (index: number) => void;
  taskCount: number;
}

export interface ActiveListCallbacks {
  setEditingTaskId?: (taskId: string | null) => void;
  setSelectedIndex?: (index: number) => void;
  taskCount: number;
}

export interface TaskCreationState {
  viewDefaultHandler: CreateTaskHandler | null;
  viewDefaultOnTaskCreated: ((taskId: string) => void) | null;
  activeListId: string | null;
  activeListHandler: CreateTaskHandler | null;
  activeListSelectedTaskId: string | null;
  activeListCallbacks: ActiveListCallbacks | null;
  /** True while the selected view is held back until the tasks' first answer is in. */
  viewPending: boolean;
  setViewPending: (pending: boolean) => void;
  /** Views register their creating action on mount and whenever it changes, and null on unmount. */
  registerViewDefault: (registration: ViewDefaultRegistration | null) => void;
  /** A list with a selected task makes itself the active one, replacing any other. */
  activateList: (listId: string, registration: ActiveListRegistration) => void;
  /** Clears the active list, but only when `listId` is still the active one. */
  deactivateList: (listId: string) => void;
  updateActiveListSelection: (taskId: string | null) => void;
  /**
   * "Create Task": the active list's action after its selected task, else the view's default;
   * the new id then goes to the list's title editing or the view's follow-up. Nothing happens
   * when neither is registered. While the view is held back (`viewPending`) it waits for the view
   * to show and uses what it registers. A failing action rejects.
   */
  triggerCreate: () => Promise<string | undefined>;
}

const NO_ACTIVE_LIST = {
  activeListId: null,
  activeListHandler: null,
  activeListSelectedTaskId: null,
  activeListCallbacks: null,
};

const isTaskId = (value: unknown): value is string => typeof value === "string" && value !== "";

export const useTaskCreationStore = create<TaskCreationState>()(
  devtools(
    (set, get, api) => ({
      viewDefaultHandler: null,
      viewDefaultOnTaskCreated: null,
      ...NO_ACTIVE_LIST,
      viewPending: false,
      setViewPending: (pending) => {
        if (get().viewPending !== pending)
          set({ viewPending: pending }, undefined, "setViewPending");
      },
      registerViewDefault: (registration) =>
        set(
          {
            viewDefaultHandler: registration?.handler ?? null,
            viewDefaultOnTaskCreated: registration?.onTaskCreated ?? null,
          },
          undefined,
          "registerViewDefault",
        ),
      activateList: (listId, { handler, selectedTaskId, ...callbacks }) =>
        set(
          {
            activeListId: listId,
            activeListHandler: handler,
            activeListSelectedTaskId: selectedTaskId,
            activeListCallbacks: callbacks,
          },
          undefined,
          "activateList",
        ),
      deactivateList: (listId) => {
        if (get().activeListId !== listId) return;
        set(NO_ACTIVE_LIST, undefined, "deactivateList");
      },
      updateActiveListSelection: (taskId) =>
        set({ activeListSelectedTaskId: taskId }, undefined, "updateActiveListSelection"),
      triggerCreate: async () => {
        // A press during start-up, before the view shows, creates where the view will, as it
        // would a moment later.
        if (get().viewPending && !get().activeListHandler && !get().viewDefaultHandler) {
          await new Promise<void>((resolve) => {
            const stop = api.subscribe((next) => {
              if (next.viewPending) return;
              stop();
              resolve();
            });
          });
        }
        const state = get();
        if (state.activeListHandler) {
          const { activeListHandler, activeListSelectedTaskId, activeListCallbacks } = state;
          const id = await activeListHandler(activeListSelectedTaskId);
          if (!isTaskId(id)) return undefined;
          activeListCallbacks?.setEditingTaskId?.(id);
          return id;
        }
        if (state.viewDefaultHandler) {
          const { viewDefaultHandler, viewDefaultOnTaskCreated } = state;
          const id = await viewDefaultHandler(null);
          if (!isTaskId(id)) return undefined;
          viewDefaultOnTaskCreated?.(id);
          return id;
        }
        return undefined;
      },
    }),
    { name: "task-creation-store", enabled: false },
  ),
);
