import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { commands } from "../../shared/bindings";
import { useEventListener } from "../../shared/platform/use-event";
import { vaultKeys } from "./keys";
import { isWithinOwnMutationWindow } from "./own-writes";

export const VAULT_CHANGED_EVENT = "vault-changed";

/**
 * One "vault-changed". Within the own-mutation window it is the echo of the page's own write:
 * the native side rescans, and the cached lists stay. Otherwise a successful rescan refetches.
 */
export async function handleVaultChanged(client: QueryClient): Promise<void> {
  const echo = isWithinOwnMutationWindow();
  try {
    const result = await commands.refreshVault();
    if (!echo && result.status === "ok")
      await client.invalidateQueries({ queryKey: vaultKeys.all });
  } catch {
    // A failed refresh keeps the cached lists until the next event or fetch.
  }
}

export function useVaultSync(): void {
  const client = useQueryClient();
  useEventListener<null>(VAULT_CHANGED_EVENT, () => {
    void handleVaultChanged(client);
  });
}
