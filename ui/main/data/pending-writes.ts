import type { QueryClient } from "@tanstack/react-query";
import { flushBeforeClose } from "../../shared/before-close";
import { queryClient as defaultQueryClient } from "./query-client";

/** How long a close waits for writes still on their way before it goes ahead anyway. */
export const PENDING_WRITES_LIMIT_MS = 5_000;

/**
 * Sends what still waits for a pause (the editor's last edit) and resolves when every write of
 * the vault the page has started has finished, retries included, or when `limitMs` has passed:
 * a close or quit waits for this so that nothing the user typed is lost with the page.
 */
export function finishPendingWrites(
  client: QueryClient = defaultQueryClient,
  limitMs = PENDING_WRITES_LIMIT_MS,
): Promise<void> {
  flushBeforeClose();
  const mutations = client.getMutationCache();
  if (client.isMutating() === 0) return Promise.resolve();
  return new Promise((resolve) => {
    const finish = () => {
      clearTimeout(timer);
      unsubscribe();
      resolve();
    };
    const timer = setTimeout(finish, limitMs);
    const unsubscribe = mutations.subscribe(() => {
      if (client.isMutating() === 0) finish();
    });
  });
}
