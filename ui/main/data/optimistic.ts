import type { QueryClient, QueryKey } from "@tanstack/react-query";

/** What an optimistic update took before changing the cache, to put back on final failure. */
export interface Snapshot<T> {
  list: T[] | undefined;
  entry: T | undefined;
}

interface OptimisticTarget {
  listKey: QueryKey;
  entryKey: QueryKey;
}

/**
 * Starts an optimistic change of one entity: cancels fetches in flight for its list and entry (an
 * older answer must not overwrite the change), takes a snapshot of both and, only when the entry
 * is cached, writes the changed record through `write`.
 */
export async function beginOptimisticUpdate<T>(
  client: QueryClient,
  { listKey, entryKey }: OptimisticTarget,
  change: (entry: T) => T,
  write: (record: T) => void,
): Promise<Snapshot<T>> {
  await Promise.all([
    client.cancelQueries({ queryKey: listKey, exact: true }),
    client.cancelQueries({ queryKey: entryKey, exact: true }),
  ]);
  const snapshot: Snapshot<T> = {
    list: client.getQueryData<T[]>(listKey),
    entry: client.getQueryData<T>(entryKey),
  };
  if (snapshot.entry) write(change(snapshot.entry));
  return snapshot;
}

/** Puts back what `beginOptimisticUpdate` took; an absent part stays as it is. */
export function rollBack<T>(
  client: QueryClient,
  { listKey, entryKey }: OptimisticTarget,
  snapshot: Snapshot<T> | undefined,
): void {
  if (!snapshot) return;
  if (snapshot.list) client.setQueryData(listKey, snapshot.list);
  if (snapshot.entry) client.setQueryData(entryKey, snapshot.entry);
}

/** An optional text of an update: null keeps the value, the empty text clears it. */
export function applyClearable(
  current: string | null,
  next: string | null | undefined,
): string | null {
  if (next === null || next === undefined) return current;
  return next === "" ? null : next;
}

/** A field of an update that null keeps; any other value, the empty text included, replaces it. */
export function keep<T>(current: T, next: T | null | undefined): T {
  return next === null || next === undefined ? current : next;
}
