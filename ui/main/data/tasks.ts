import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback } from "react";
import {
  commands,
  type CreateTaskOptions,
  type Task,
  type TaskUpdate,
} from "../../shared/bindings";
import { appendTaskToCache, removeTaskFromCache, replaceTaskInCache } from "./cache";
import { reportMutationError, unwrapOrThrow } from "./errors";
import { vaultKeys } from "./keys";
import { listQuery } from "./list-query";
import { applyClearable, createUpdateLines, keep } from "./optimistic";

export const tasksQuery = () =>
  listQuery<Task>(vaultKeys.tasks(), commands.listTasks, "Loading tasks");

export function useTasks() {
  return useQuery(tasksQuery());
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

const taskUpdates = createUpdateLines<Task, TaskUpdate>({
  target: (id) => ({ listKey: vaultKeys.tasks(), entryKey: vaultKeys.task(id) }),
  apply: applyTaskUpdate,
  write: replaceTaskInCache,
});

/** Task updates, shown in every cached place at once and undone there if the vault refuses. */
export function useUpdateTask() {
  const client = useQueryClient();
  return useMutation(taskUpdates.mutation(client, commands.updateTask, "Updating task"));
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
