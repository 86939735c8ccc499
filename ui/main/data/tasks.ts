import { useMutation, useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback, useRef, useSyncExternalStore } from "react";
import {
  commands,
  type CreateTaskOptions,
  type Task,
  type TaskUpdate,
  type VaultError,
} from "../../shared/bindings";
import { appendTaskToCache, removeTaskFromCache, replaceTaskInCache } from "./cache";
import { reportMutationError, unwrapOrThrow } from "./errors";
import { takeEarlyAnswer } from "./early-answers";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";
import { applyClearable, createUpdateLines, keep } from "./optimistic";
import {
  currentTask,
  laidOver,
  laidTask,
  layTask,
  sameRow,
  subscribeLaidTask,
} from "./task-bodies";

export { sameRow } from "./task-bodies";

export const tasksQuery = () =>
  listQuery<Task>(
    vaultKeys.tasks(),
    () => takeEarlyAnswer<Task[], VaultError>("list_tasks") ?? commands.listTasks(),
    "Loading tasks",
  );

/** Whether two lists show the same rows: the same tasks in the same order, each `sameRow`. */
export function sameRows(shown: readonly Task[], next: readonly Task[]): boolean {
  if (shown === next) return true;
  if (shown.length !== next.length) return false;
  for (let index = 0; index < next.length; index++) {
    if (!sameRow(shown[index], next[index])) return false;
  }
  return true;
}

/**
 * A selection from the tasks list that keeps what it gave last while `same` says the new one
 * shows alike, so its component does not render again.
 */
function useSteadySelection<T>(pick: (list: Task[]) => T, same: (shown: T, next: T) => boolean) {
  const last = useRef<{ value: T } | null>(null);
  const select = useCallback(
    (list: Task[]) => {
      const next = pick(list);
      if (last.current && same(last.current.value, next)) return last.current.value;
      last.current = { value: next };
      return next;
    },
    [pick, same],
  );
  return useQuery({ ...tasksQuery(), select });
}

const wholeList = (list: Task[]) => list;

/**
 * The tasks list for what shows rows. A change of only bodies or update times (typing in a note)
 * keeps the list given before, so no list renders again; read those fields with `useTask`.
 */
export function useTasks() {
  return useSteadySelection(wholeList, sameRows);
}

const sameTask = (shown: Task | undefined, next: Task | undefined) => shown === next;
const sameTaskRow = (shown: Task | undefined, next: Task | undefined) =>
  shown === next || (shown !== undefined && next !== undefined && sameRow(shown, next));

function useListedTask(id: string | null, same: typeof sameTask): Task | undefined {
  const pick = useCallback(
    (list: Task[]) => (id === null ? undefined : list.find((task) => task.id === id)),
    [id],
  );
  return useSteadySelection(pick, same).data;
}

const unsubscribed = () => {};

/** The task with the id as the cache holds it now, its newest body included. */
export function useTask(id: string | null): Task | undefined {
  const client = useQueryClient();
  const listed = useListedTask(id, sameTask);
  const subscribe = useCallback(
    (listener: () => void) =>
      id === null ? unsubscribed : subscribeLaidTask(client, id, listener),
    [client, id],
  );
  // Read for its changes; `laidOver` decides whether it still holds for the listed element.
  useSyncExternalStore(subscribe, () => (id === null ? undefined : laidTask(client, id)));
  return id === null ? listed : laidOver(client, id, listed);
}

/** The listed task with the id, kept as it was while only its body or update time change. */
export function useTaskRow(id: string | null): Task | undefined {
  return useListedTask(id, sameTaskRow);
}

/** A `TaskUpdate` that changes the given fields and keeps every other (all nine keys sent). */
export function taskUpdate(id: string, changes: Omit<Partial<TaskUpdate>, "id">): TaskUpdate {
  return {
    id,
    title: null,
    status: null,
    project: null,
    area: null,
    scheduled: null,
    due: null,
    deferUntil: null,
    body: null,
    ...changes,
  };
}

/** The record an update would give: null keeps a field, the empty text clears an optional one. */
export function applyTaskUpdate(task: Task, update: TaskUpdate): Task {
  return {
    ...task,
    title: keep(task.title, update.title),
    status: keep(task.status, update.status),
    project: applyClearable(task.project, update.project),
    area: applyClearable(task.area, update.area),
    scheduled: applyClearable(task.scheduled, update.scheduled),
    due: applyClearable(task.due, update.due),
    deferUntil: applyClearable(task.deferUntil, update.deferUntil),
    body: keep(task.body, update.body),
  };
}

export function useCreateTask() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (options: CreateTaskOptions) =>
      unwrapOrThrow(await commands.createTask(options)),
    onSuccess: (task) => {
      appendTaskToCache(task, client);
    },
    onError: (error) => reportMutationError(error, "Creating task"),
  });
}

/**
 * Where an update's task lands: a change no row shows (a keystroke in a note) is laid over the
 * listed element, so that the list and all that observes it stay as they were; any other change
 * replaces the element.
 */
function writeTask(task: Task, client: QueryClient): void {
  if (layTask(client, task)) client.setQueryData(vaultKeys.task(task.id), task);
  else replaceTaskInCache(task, client);
}

const taskUpdates = createUpdateLines<Task, TaskUpdate>({
  target: (id) => ({ listKey: vaultKeys.tasks(), entryKey: vaultKeys.task(id) }),
  apply: applyTaskUpdate,
  write: writeTask,
  read: (id, client) => currentTask(client, id) ?? client.getQueryData<Task>(vaultKeys.task(id)),
});

/** Task updates, shown in every cached place at once and undone there if the vault refuses. */
export function useUpdateTask() {
  const client = useQueryClient();
  return useMutation(taskUpdates.mutation(client, commands.updateTask, "Updating task"));
}

/**
 * Task updates of a note's body, one per keystroke: each is dropped from the mutation cache once
 * it has settled, as every one holds the whole note twice (sent and answered), where other
 * updates stay there for the cache's default time.
 */
export function useUpdateTaskBody() {
  const client = useQueryClient();
  return useMutation({
    ...taskUpdates.mutation(client, commands.updateTask, "Updating task"),
    gcTime: 0,
  });
}

/**
 * Sends a task update; resolves with whether the vault took it (a refused one is already
 * undone in the cache and toasted), so that a surface can put back what it showed besides.
 */
export function useSendTaskUpdate(): (update: TaskUpdate) => Promise<boolean> {
  const { mutateAsync } = useUpdateTask();
  return useCallback(
    (update: TaskUpdate) =>
      mutateAsync(update).then(
        () => true,
        () => false,
      ),
    [mutateAsync],
  );
}

/** Deletes permanently: it discards a task that was just created and abandoned. */
export function useDeleteTask() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (id: string) => {
      unwrapOrThrow(await commands.deleteTask(id, true));
    },
    onMutate: async (id) => {
      await client.cancelQueries({ queryKey: vaultKeys.tasks(), exact: true });
      const list = client.getQueryData<Task[]>(vaultKeys.tasks());
      removeTaskFromCache(id, client);
      return { list };
    },
    onError: (error, _id, snapshot) => {
      if (snapshot?.list) client.setQueryData(vaultKeys.tasks(), snapshot.list);
      reportMutationError(error, "Deleting task");
    },
  });
}
