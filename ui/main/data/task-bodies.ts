/**
 * What no task row shows, kept beside the tasks list: a task whose newest state differs from its
 * listed element only in the body and the update time (typing in its note) is held here, laid
 * over that element, so that a keystroke's writes (shown early, then answered) leave the list,
 * which every row and view observes, as it was. What reads a body reads it through here
 * (`useTask`, `currentTask`, `withBodies`).
 *
 * A laid task holds only while the list still holds the very element it was laid over and no
 * fetch has brought the list again: whatever else writes the task (another update, a command's
 * answer, a change made outside and fetched) wins over it.
 */
import type { QueryClient } from "@tanstack/react-query";
import type { Task } from "../../shared/bindings";
import { addKeyedListener } from "./keyed-listeners";
import { vaultKeys } from "./keys";

/** What no task row shows: a change of only these leaves every row as it was. */
const UNSHOWN_IN_ROWS: ReadonlySet<string> = new Set<keyof Task>(["body", "updatedAt"]);

/** Whether `next` shows as `shown` does in a row (it may differ in body and update time). */
export function sameRow(shown: Task, next: Task): boolean {
  if (shown === next) return true;
  const keys = Object.keys(next) as (keyof Task)[];
  if (keys.length !== Object.keys(shown).length) return false;
  return keys.every((key) => UNSHOWN_IN_ROWS.has(key) || shown[key] === next[key]);
}

interface Laid {
  /** The list's element the task was laid over. */
  over: Task;
  task: Task;
}

interface Store {
  laid: Map<string, Laid>;
  listeners: Map<string, Set<() => void>>;
}

const stores = new WeakMap<QueryClient, Store>();
const listHash = JSON.stringify(vaultKeys.tasks());

function storeOf(client: QueryClient): Store {
  const store = stores.get(client);
  if (store) return store;
  const created: Store = { laid: new Map(), listeners: new Map() };
  stores.set(client, created);
  // A fetched list is the vault's word on every task: it ends what was laid over the one before.
  client.getQueryCache().subscribe((event) => {
    if (event.type !== "updated" || event.query.queryHash !== listHash) return;
    const { action } = event;
    if (action.type === "success" && !action.manual) {
      const ids = [...created.laid.keys()];
      created.laid.clear();
      ids.forEach((id) => tell(created, id));
    }
  });
  return created;
}

function tell(store: Store, id: string): void {
  for (const listener of [...(store.listeners.get(id) ?? [])]) listener();
}

const listedTask = (client: QueryClient, id: string) =>
  client.getQueryData<Task[]>(vaultKeys.tasks())?.find((task) => task.id === id);

/** The task as laid over `listed`, or `listed` itself when nothing (still) is. */
export function laidOver(client: QueryClient, id: string, listed: Task | undefined) {
  const laid = stores.get(client)?.laid.get(id);
  return laid && listed !== undefined && laid.over === listed ? laid.task : listed;
}

/** The task as the cache knows it now: its listed element with its newest body laid over. */
export function currentTask(client: QueryClient, id: string): Task | undefined {
  return laidOver(client, id, listedTask(client, id));
}

/** The list with every task's newest body; the same list when nothing is laid over it. */
export function withBodies(client: QueryClient, list: readonly Task[]): readonly Task[] {
  const laid = stores.get(client)?.laid;
  if (!laid || laid.size === 0) return list;
  return list.map((task) => laidOver(client, task.id, task) ?? task);
}

/**
 * Lays the task over its listed element when the two show alike in a row and differ in the body
 * (or a body is laid already); answers whether it did. A task the list does not hold, whose row
 * would change, or that brings only a new update time, is the caller's to write.
 */
export function layTask(client: QueryClient, task: Task): boolean {
  const listed = listedTask(client, task.id);
  if (listed === undefined || !sameRow(listed, task)) return false;
  const store = storeOf(client);
  if (task.body === listed.body && !store.laid.has(task.id)) return false;
  if (listed === task) store.laid.delete(task.id);
  else store.laid.set(task.id, { over: listed, task });
  tell(store, task.id);
  return true;
}

/** Ends what was laid over the task's element: a write of the element itself follows. */
export function forgetLaidTask(client: QueryClient, id: string): void {
  const store = stores.get(client);
  if (store?.laid.delete(id)) tell(store, id);
}

/** Calls `listener` whenever what is laid over the task changes (for `useSyncExternalStore`). */
export function subscribeLaidTask(
  client: QueryClient,
  id: string,
  listener: () => void,
): () => void {
  return addKeyedListener(storeOf(client).listeners, id, listener);
}

/** What is laid over the task now (a snapshot that changes only when it does). */
export function laidTask(client: QueryClient, id: string): Laid | undefined {
  return stores.get(client)?.laid.get(id);
}
