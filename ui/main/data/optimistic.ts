import type { QueryClient, QueryKey } from "@tanstack/react-query";
import type { Result } from "../../shared/bindings";
import { bodyWriteEnded, ownTextInPlace, tellBodyRefused, withSentBase } from "./body-refusals";
import { isChangedOutside, reportMutationError, unwrapOrThrow } from "./errors";

interface OptimisticTarget {
  listKey: QueryKey;
  entryKey: QueryKey;
}

interface LineEntry<U> {
  update: U;
  /** Ends when the update before it in its line has finished, retries included. */
  before: Promise<void>;
  finish: () => void;
}

interface Line<T, U> {
  /** The entity as the vault last gave it (undefined: in no cached list, nothing shown early). */
  confirmed: T | undefined;
  read: boolean;
  entries: LineEntry<U>[];
  tail: Promise<void>;
}

/** How the updates of one kind of entity are sent and shown. */
export interface UpdateLineOptions<T, U> {
  target: (id: string) => OptimisticTarget;
  apply: (entity: T, update: U) => T;
  /** Writes a record into the cached list and entry. */
  write: (entity: T, client: QueryClient) => void;
  /** The entity as the cache shows it now (default: its cached entry, else its list element). */
  read?: (id: string, client: QueryClient) => T | undefined;
}

/**
 * The updates of each entity, one after another in the order they were asked for: an update is
 * sent only once every earlier update of the same entity has finished, its retries included, so
 * an older update (or its retry) never lands on the file after a newer one. The cache shows the
 * entity as the vault last answered with the updates still waiting applied on top in order, at
 * once, in its cached entry and in its cached list alike; an update that fails for good drops
 * out of that picture (the entity shows as before it) and takes no later one with it.
 *
 * Use: `mutation` gives a mutation's options that do all of it. By hand: `begin` first thing in
 * `onMutate` (the snapshot), `turn` at the start of every attempt of the `mutationFn`, `confirm`
 * on success and `fail` on the final error (the rollback).
 */
export function createUpdateLines<T extends { id: string }, U extends { id: string }>(
  options: UpdateLineOptions<T, U>,
) {
  const byClient = new WeakMap<QueryClient, Map<string, Line<T, U>>>();
  const linesOf = (client: QueryClient) => {
    let lines = byClient.get(client);
    if (!lines) byClient.set(client, (lines = new Map()));
    return lines;
  };
  const shown = (line: Line<T, U>, base: T) =>
    line.entries.reduce((entity, entry) => options.apply(entity, entry.update), base);

  const settle = (client: QueryClient, update: U, answer: T | undefined) => {
    const lines = linesOf(client);
    const line = lines.get(update.id);
    if (!line) {
      if (answer !== undefined) options.write(answer, client);
      return;
    }
    const index = line.entries.findIndex((entry) => entry.update === update);
    const [entry] = index >= 0 ? line.entries.splice(index, 1) : [];
    if (answer !== undefined) line.confirmed = answer;
    if (line.confirmed !== undefined) options.write(shown(line, line.confirmed), client);
    if (line.entries.length === 0) lines.delete(update.id);
    entry?.finish();
  };

  const lines = {
    async begin(client: QueryClient, update: U): Promise<void> {
      const lines = linesOf(client);
      let line = lines.get(update.id);
      if (!line) {
        line = { confirmed: undefined, read: false, entries: [], tail: Promise.resolve() };
        lines.set(update.id, line);
      }
      let finish!: () => void;
      const done = new Promise<void>((resolve) => (finish = resolve));
      line.entries.push({ update, before: line.tail, finish });
      line.tail = done;

      // A fetch in flight must not overwrite the change with an older answer.
      const { listKey, entryKey } = options.target(update.id);
      await Promise.all([
        client.cancelQueries({ queryKey: listKey, exact: true }),
        client.cancelQueries({ queryKey: entryKey, exact: true }),
      ]);
      if (!line.read) {
        line.confirmed = options.read
          ? options.read(update.id, client)
          : (client.getQueryData<T>(entryKey) ??
            client.getQueryData<T[]>(listKey)?.find((entity) => entity.id === update.id));
        line.read = true;
      }
      if (line.confirmed !== undefined && line.entries.length > 0)
        options.write(shown(line, line.confirmed), client);
    },

    /** Resolves when the update may be sent. */
    turn(client: QueryClient, update: U): Promise<void> {
      const entry = linesOf(client)
        .get(update.id)
        ?.entries.find((candidate) => candidate.update === update);
      return entry?.before ?? Promise.resolve();
    },

    confirm(client: QueryClient, update: U, answer: T): void {
      settle(client, update, answer);
    },

    fail(client: QueryClient, update: U): void {
      settle(client, update, undefined);
    },

    /**
     * The options of the mutation that sends updates through `send`: shown at once, sent in
     * line, undone when they fail for good, and then reported under `action` once. A body the
     * vault refuses as changed outside is told to its editor instead, and not tried again.
     */
    mutation(
      client: QueryClient,
      send: (update: U) => Promise<Result<T, unknown>>,
      action: string,
    ) {
      return {
        mutationFn: async (update: U) => {
          await lines.turn(client, update);
          let result = await send(withSentBase(client, update));
          const inPlace = result.status === "error" && ownTextInPlace(client, update, result.error);
          if (inPlace) result = await send({ ...update, bodyBase: inPlace });
          if (result.status === "error") tellBodyRefused(client, update.id, result.error);
          return unwrapOrThrow(result);
        },
        retry: (failures: number, error: Error) =>
          !isChangedOutside(error) && failures < defaultRetries(client),
        onMutate: (update: U) => lines.begin(client, update),
        onSuccess: (answer: T, update: U) => {
          bodyWriteEnded(client, update);
          lines.confirm(client, update, answer);
        },
        onError: (error: Error, update: U) => {
          bodyWriteEnded(client, update, error);
          lines.fail(client, update);
          if (!isChangedOutside(error)) reportMutationError(error, action);
        },
      };
    },
  };
  return lines;
}

/** How many times the client's mutations are tried again by default. */
function defaultRetries(client: QueryClient): number {
  const retry = client.getDefaultOptions().mutations?.retry;
  return typeof retry === "number" ? retry : retry === true ? Infinity : 0;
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
