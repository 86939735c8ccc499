import type { QueryClient } from "@tanstack/react-query";
import { flushBeforeClose, storageSettled } from "../../shared/before-close";
import type { UnlistenFn } from "../../shared/platform/events";
import { getCurrentWindow } from "../../shared/platform/window";
import { queryClient as defaultQueryClient } from "./query-client";

/** How long a close waits for writes still on their way before it goes ahead anyway. */
export const PENDING_WRITES_LIMIT_MS = 5_000;

/**
 * Sends what still waits for a pause (the editor's last edit) and resolves when every write of
 * the vault the page has started has finished, retries included (or `limitMs` has passed), and
 * the last write of local storage (display orders, view modes, the theme) has had its time to
 * reach the disk: a close or quit waits for this so that nothing is lost with the page.
 */
export async function finishPendingWrites(
  client: QueryClient = defaultQueryClient,
  limitMs = PENDING_WRITES_LIMIT_MS,
): Promise<void> {
  flushBeforeClose();
  await Promise.all([vaultWritesDone(client, limitMs), storageSettled()]);
}

function vaultWritesDone(client: QueryClient, limitMs: number): Promise<void> {
  if (client.isMutating() === 0) return Promise.resolve();
  const mutations = client.getMutationCache();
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

/**
 * Makes every close of the page's window, whoever asks for it, wait for `finishPendingWrites`;
 * the page then closes the window itself.
 */
export async function finishWritesBeforeClose(
  client: QueryClient = defaultQueryClient,
): Promise<UnlistenFn> {
  const window = getCurrentWindow();
  return await window.onCloseRequested(() => {
    void finishPendingWrites(client).finally(() => window.close().catch(() => {}));
  });
}
