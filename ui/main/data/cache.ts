import type { QueryClient } from "@tanstack/react-query";
import type { Project, Task } from "../../shared/bindings";
import { vaultKeys } from "./keys";
import { queryClient as defaultQueryClient } from "./query-client";
import { forgetLaidTask } from "./task-bodies";

// Cache writers shared by the mutations, the listeners and the commands: the one place that knows
// how a created, changed or deleted entity lands in the cached lists and entries.

function upsertById<T extends { id: string }>(list: T[], item: T): T[] {
  const index = list.findIndex((entry) => entry.id === item.id);
  if (index < 0) return [...list, item];
  const next = [...list];
  next[index] = item;
  return next;
}

function replaceById<T extends { id: string }>(list: T[] | undefined, item: T): T[] | undefined {
  return list?.map((entry) => (entry.id === item.id ? item : entry));
}

/**
 * A created task goes to the end of the tasks list (or starts one) and into its own entry. When a
 * refetch already brought it, the list element is replaced instead, so it is never listed twice.
 */
export function appendTaskToCache(task: Task, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => upsertById(list ?? [], task));
  client.setQueryData(vaultKeys.task(task.id), task);
  forgetLaidTask(client, task.id);
}

/**
 * A changed task replaces its list element (an absent list stays absent) and its own entry, and
 * ends a newer body laid over the element (after the write, so that no reader sees the old one).
 */
export function replaceTaskInCache(task: Task, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => replaceById(list, task));
  client.setQueryData(vaultKeys.task(task.id), task);
  forgetLaidTask(client, task.id);
}

export function removeTaskFromCache(id: string, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => list?.filter((task) => task.id !== id));
  client.removeQueries({ queryKey: vaultKeys.task(id), exact: true });
  forgetLaidTask(client, id);
}

export function replaceProjectInCache(
  project: Project,
  client: QueryClient = defaultQueryClient,
): void {
  client.setQueryData<Project[]>(vaultKeys.projects(), (list) => replaceById(list, project));
  client.setQueryData(vaultKeys.project(project.id), project);
}
