/**
 * Work that waits on a timer (an editor's pause before it reports an edit, the web view's own
 * delay before local storage is on disk) and must be done before the page goes away. Whoever
 * closes the window or quits runs or waits for these first.
 */
import { logger } from "./logger";

const flushers = new Set<() => void>();

/** Registers a flush to run before the page goes away; returns its removal. */
export function onBeforeClose(flush: () => void): () => void {
  const entry = () => flush();
  flushers.add(entry);
  return () => {
    flushers.delete(entry);
  };
}

/**
 * Runs every registered flush now, in the order they were registered; one that throws does not
 * keep the others from running. A flush registered meanwhile (work an earlier one queued) runs
 * in the same pass.
 */
export function flushBeforeClose(): void {
  for (const flush of flushers) {
    try {
      flush();
    } catch (error) {
      logger.error("Flushing before close failed", error);
    }
  }
}

/**
 * How long after a write of local storage the web view may still hold it in memory only: it
 * puts such writes on disk in batches (one lost to a close 0.3 s after it, one kept 0.7 s
 * after it, as measured), so a close waits this long after the last one.
 */
export const STORAGE_SETTLE_MS = 1_000;

let lastStorageWrite: number | undefined;

/** Records that local storage was just written. */
export function noteStorageWrite(): void {
  lastStorageWrite = performance.now();
}

/** Resolves once the last write of local storage has had its time to reach the disk. */
export function storageSettled(): Promise<void> {
  const left =
    lastStorageWrite === undefined ? 0 : lastStorageWrite + STORAGE_SETTLE_MS - performance.now();
  if (left <= 0) return Promise.resolve();
  return new Promise((resolve) => setTimeout(resolve, left));
}
