/**
 * Where a refused body write is told to the editor of its task. The vault refuses a body whose
 * base is not what the file holds (changed outside since the text was loaded); the refusal
 * carries the file's body as it is now, and it is told here while the write is still on its way,
 * so that the editor knows the user's text is unsent before the cache gives it the file's text.
 */
import type { QueryClient } from "@tanstack/react-query";
import { bodyBase } from "../../shared/note-body";
import { isChangedOutside, VaultCommandError } from "./errors";
import { addKeyedListener } from "./keyed-listeners";

type Listener = (body: string) => void;

const byClient = new WeakMap<QueryClient, Map<string, Set<Listener>>>();

/** Calls `listener` with the file's body whenever a body write of the entity is refused. */
export function onBodyRefused(client: QueryClient, id: string, listener: Listener): () => void {
  let lists = byClient.get(client);
  if (!lists) byClient.set(client, (lists = new Map()));
  return addKeyedListener(lists, id, listener);
}

/** Tells the entity's listeners when the command's error is a refusal of its body write. */
export function tellBodyRefused(client: QueryClient, id: string, error: unknown): void {
  if (!isChangedOutside(error) || error instanceof VaultCommandError) return;
  for (const listener of [...(byClient.get(client)?.get(id) ?? [])]) listener(error.body);
}

/**
 * A body write that failed for good (the disk full, the file made read-only) left the file as
 * it was: the text of the next keystroke, edited from the failed one, is sent with the base of
 * what the file still holds, else the vault would refuse it as changed outside. Kept per entity
 * until a body write succeeds.
 */
interface FailedBody {
  /** The base of the text that was not written. */
  failed: string;
  /** The base the file still holds. */
  holds: string;
}

interface BodyWrite {
  id: string;
  body?: string | null;
  bodyBase?: string | null;
}

const failedBodies = new WeakMap<QueryClient, Map<string, FailedBody>>();

const isBodyWrite = (update: BodyWrite): update is BodyWrite & { body: string } =>
  typeof update.body === "string";

/** The update as it is to be sent: a base left behind by a failed write becomes the file's. */
export function withSentBase<U extends BodyWrite>(client: QueryClient, update: U): U {
  const failed = failedBodies.get(client)?.get(update.id);
  if (!failed || !isBodyWrite(update) || update.bodyBase !== failed.failed) return update;
  return { ...update, bodyBase: failed.holds };
}

/** Notes how a body write ended: a failure other than a refusal keeps the file's base. */
export function bodyWriteEnded(client: QueryClient, update: BodyWrite, error?: unknown): void {
  if (!isBodyWrite(update)) return;
  let map = failedBodies.get(client);
  if (error === undefined || isChangedOutside(error)) {
    map?.delete(update.id);
    return;
  }
  const sent = withSentBase(client, update).bodyBase;
  if (sent === null || sent === undefined) return;
  if (!map) failedBodies.set(client, (map = new Map()));
  map.set(update.id, { failed: bodyBase(update.body), holds: sent });
}

/**
 * The base to send the write with again when the vault refused it only because a text of the
 * page's own is in place: the write's own (an earlier attempt that failed after all was written
 * but the folder's flush) or the failed write's. Null when the file holds anything else.
 */
export function ownTextInPlace(
  client: QueryClient,
  update: BodyWrite,
  error: unknown,
): string | null {
  if (!isBodyWrite(update) || !isChangedOutside(error) || error instanceof VaultCommandError)
    return null;
  const file = bodyBase(error.body);
  const map = failedBodies.get(client);
  const failed = map?.get(update.id);
  const own = file === bodyBase(update.body) || (failed !== undefined && file === failed.failed);
  if (!own) return null;
  map?.delete(update.id);
  return file;
}
