/**
 * Work that waits on a timer (an editor's pause before it reports an edit) and must be done
 * before the page goes away. Whoever closes the window or quits runs these first.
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

/** Runs every registered flush now; one that throws does not keep the others from running. */
export function flushBeforeClose(): void {
  for (const flush of [...flushers]) {
    try {
      flush();
    } catch (error) {
      logger.error("Flushing before close failed", error);
    }
  }
}
