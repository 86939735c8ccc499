/**
 * Where a refused body write is told to the editor of its task. The vault refuses a body whose
 * base is not what the file holds (changed outside since the text was loaded); the refusal
 * carries the file's body as it is now, and it is told here while the write is still on its way,
 * so that the editor knows the user's text is unsent before the cache gives it the file's text.
 */
import type { QueryClient } from "@tanstack/react-query";
import { isChangedOutside, VaultCommandError } from "./errors";

type Listener = (body: string) => void;

const byClient = new WeakMap<QueryClient, Map<string, Set<Listener>>>();

/** Calls `listener` with the file's body whenever a body write of the entity is refused. */
export function onBodyRefused(client: QueryClient, id: string, listener: Listener): () => void {
  let lists = byClient.get(client);
  if (!lists) byClient.set(client, (lists = new Map()));
  const map = lists;
  let set = map.get(id);
  if (!set) map.set(id, (set = new Set()));
  const listeners = set;
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && map.get(id) === listeners) map.delete(id);
  };
}

/** Tells the entity's listeners when the command's error is a refusal of its body write. */
export function tellBodyRefused(client: QueryClient, id: string, error: unknown): void {
  if (!isChangedOutside(error) || error instanceof VaultCommandError) return;
  for (const listener of [...(byClient.get(client)?.get(id) ?? [])]) listener(error.body);
}
