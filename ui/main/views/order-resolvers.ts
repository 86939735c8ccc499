/**
 * The order resolvers with which views apply the custom orders of the display-order store:
 * the stored ids still present come first, in stored order, then the other tasks in the order
 * the view has them. Reading an order never stores one; only `setOrder` and `setColumnOrder` do.
 */
import { useCallback, useMemo } from "react";
import type { Task, TaskStatus } from "../../shared/bindings";
import { applyDisplayOrder } from "../stores/display-order";
import { useDisplayOrderStore, type DisplayOrderState } from "../stores/display-order-store";

/** The ids with `newId` put right after `afterId` when that is among them, else at the end. */
export function insertAfter(
  ids: readonly string[],
  newId: string,
  afterId: string | null,
): string[] {
  const rest = ids.filter((id) => id !== newId);
  const at = afterId === null ? -1 : rest.indexOf(afterId);
  if (at < 0) return [...rest, newId];
  return [...rest.slice(0, at + 1), newId, ...rest.slice(at + 1)];
}

export interface TaskOrder {
  orderedIds: string[];
  /** Stores the ids of the given tasks, in their order, replacing the stored list. */
  setOrder: (tasks: readonly Pick<Task, "id">[]) => void;
  getOrderedTaskIds: () => string[];
  getOrderedTasks: () => Task[];
}

const idOf = (task: Pick<Task, "id">) => task.id;

function useResolvedOrder(
  tasks: readonly Task[],
  stored: readonly string[] | null | undefined,
  store: (ids: string[]) => void,
): TaskOrder {
  const orderedTasks = useMemo(() => applyDisplayOrder(tasks, stored, idOf), [tasks, stored]);
  const orderedIds = useMemo(() => orderedTasks.map(idOf), [orderedTasks]);
  const setOrder = useCallback(
    (next: readonly Pick<Task, "id">[]) => store(next.map(idOf)),
    [store],
  );
  return useMemo(
    () => ({
      orderedIds,
      setOrder,
      getOrderedTaskIds: () => orderedIds,
      getOrderedTasks: () => orderedTasks,
    }),
    [orderedIds, orderedTasks, setOrder],
  );
}

/** A resolver over one stored list of the display-order store. */
export function createSingleListOrderResolver(
  readStored: (state: DisplayOrderState) => string[] | null,
  storeList: (state: DisplayOrderState) => (ids: string[]) => void,
) {
  return function useSingleListOrder(tasks: readonly Task[]): TaskOrder {
    const stored = useDisplayOrderStore(readStored);
    const store = useDisplayOrderStore(storeList);
    return useResolvedOrder(tasks, stored, store);
  };
}

/** A resolver over a map of stored lists, used under one key. */
export function createKeyedOrderResolver(
  readStored: (state: DisplayOrderState) => Record<string, string[]> | null,
  storeList: (state: DisplayOrderState) => (key: string, ids: string[]) => void,
) {
  return function useKeyedOrder(key: string, tasks: readonly Task[]): TaskOrder {
    const stored = useDisplayOrderStore((state) => readStored(state)?.[key]);
    const storeUnder = useDisplayOrderStore(storeList);
    const store = useCallback((ids: string[]) => storeUnder(key, ids), [storeUnder, key]);
    return useResolvedOrder(tasks, stored, store);
  };
}

/** The Inbox's order. */
export const useInboxOrder = createSingleListOrderResolver(
  (s) => s.inboxOrder,
  (s) => s.setInboxOrder,
);

/** An area's loose tasks (keyed by area id, "orphan" for the No Area view). */
export const useAreaTaskOrder = createKeyedOrderResolver(
  (s) => s.areaTaskOrder,
  (s) => s.setAreaTaskOrder,
);

/** A project's tasks, in its view and in its group of the area views alike. */
export const useProjectTaskOrder = createKeyedOrderResolver(
  (s) => s.projectTaskOrder,
  (s) => s.setProjectTaskOrder,
);

export interface KanbanColumnOrder {
  orderedIdsByStatus: Partial<Record<TaskStatus, string[]>>;
  setColumnOrder: (status: TaskStatus, tasks: readonly Pick<Task, "id">[]) => void;
  /** Empty for a status the board was not given. */
  getOrderedTaskIds: (status: TaskStatus) => string[];
  getOrderedTasks: (status: TaskStatus) => Task[];
  getOrderedTasksByStatus: () => Partial<Record<TaskStatus, Task[]>>;
}

/** The column orders of one board context ("project-" + id, "this-week", ...). */
export function useKanbanColumnOrder(
  context: string,
  tasksByStatus: Readonly<Partial<Record<TaskStatus, readonly Task[]>>>,
): KanbanColumnOrder {
  const stored = useDisplayOrderStore((s) => s.kanbanColumnOrder?.[context]);
  const storeColumn = useDisplayOrderStore((s) => s.setKanbanColumnOrder);
  const orderedByStatus = useMemo(() => {
    const result: Partial<Record<TaskStatus, Task[]>> = {};
    for (const [status, tasks] of Object.entries(tasksByStatus) as [TaskStatus, Task[]][])
      result[status] = applyDisplayOrder(tasks, stored?.[status], idOf);
    return result;
  }, [tasksByStatus, stored]);
  return useMemo(() => {
    const orderedIdsByStatus: Partial<Record<TaskStatus, string[]>> = {};
    for (const [status, tasks] of Object.entries(orderedByStatus) as [TaskStatus, Task[]][])
      orderedIdsByStatus[status] = tasks.map(idOf);
    return {
      orderedIdsByStatus,
      setColumnOrder: (status, tasks) => storeColumn(context, status, tasks.map(idOf)),
      getOrderedTaskIds: (status) => orderedIdsByStatus[status] ?? [],
      getOrderedTasks: (status) => orderedByStatus[status] ?? [],
      getOrderedTasksByStatus: () => orderedByStatus,
    };
  }, [orderedByStatus, storeColumn, context]);
}
