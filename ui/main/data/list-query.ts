import { queryOptions, replaceEqualDeep } from "@tanstack/react-query";
import type { Result } from "../../shared/bindings";
import { undecodedMembers } from "../../shared/ipc";
import { unwrapOrReport } from "./errors";

const LIST_STALE_TIME = 60_000;

/**
 * The library's structural sharing, element by element for a list: every element equal to the
 * one at its index before is kept, and a list whose elements are all kept stays the same list.
 * The library's own first checks that each list has no holes by listing its keys, which takes
 * about a millisecond for 2,000 tasks in the web view, and the cache writes the tasks list on
 * every keystroke in a note (once shown early, once answered).
 */
export function shareListElements(previous: unknown, next: unknown): unknown {
  if (!Array.isArray(previous) || !Array.isArray(next)) return replaceEqualDeep(previous, next);
  let same = previous.length === next.length;
  const shared: unknown[] = new Array(next.length);
  for (let index = 0; index < next.length; index++) {
    const before: unknown = previous[index];
    const element: unknown = next[index];
    const kept = before === element ? before : shareElement(before, element);
    shared[index] = kept;
    if (kept !== before) same = false;
  }
  return same ? previous : shared;
}

/**
 * An element as the library shares it, but for records whose long texts wait to be decoded: the
 * library would read, and so decode, every one of them at each fetch of a large list. Those are
 * compared by their JSON texts instead, and a record that differs comes as it is.
 */
function shareElement(before: unknown, element: unknown): unknown {
  const waitingBefore = undecodedMembers(before);
  const waitingNow = undecodedMembers(element);
  if (!waitingBefore && !waitingNow) return replaceEqualDeep(before, element);
  return sameRecord(before as Record<string, unknown>, element as Record<string, unknown>, [
    waitingBefore,
    waitingNow,
  ])
    ? before
    : element;
}

type Waiting = Readonly<Record<string, string>> | undefined;

function sameRecord(
  before: Record<string, unknown>,
  element: Record<string, unknown>,
  [waitingBefore, waitingNow]: [Waiting, Waiting],
): boolean {
  if (typeof before !== "object" || before === null || Array.isArray(before)) return false;
  const keys = Object.keys(element);
  const beforeKeys = Object.keys(before);
  if (keys.length !== beforeKeys.length) return false;
  return keys.every((key, index) => {
    if (beforeKeys[index] !== key) return false;
    const textBefore = waitingBefore?.[key];
    const textNow = waitingNow?.[key];
    if (textBefore !== undefined && textNow !== undefined) return textBefore === textNow;
    const value = before[key];
    return value === element[key] || replaceEqualDeep(value, element[key]) === value;
  });
}

/** A vault list query: fetched through its command, an error answer toasted under `action`. */
export function listQuery<T>(
  key: readonly string[],
  load: () => Promise<Result<T[], unknown>>,
  action: string,
) {
  return queryOptions({
    queryKey: key,
    staleTime: LIST_STALE_TIME,
    structuralSharing: shareListElements,
    queryFn: async (): Promise<T[]> => unwrapOrReport(await load(), action),
  });
}
