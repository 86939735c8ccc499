import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { commands } from "../../shared/bindings";
import { useEventListener } from "../../shared/platform/use-event";
import { vaultKeys } from "./keys";

export const VAULT_CHANGED_EVENT = "vault-changed";

/**
 * One "vault-changed": a change made outside the page (the native side does not announce the
 * echo of the page's own writes, whose answers are already in the cache). The native side
 * rescans, and on success the lists are fetched again; the editor then loads the new text, or
 * keeps the user's unsent edit under its "changed outside" notice.
 */
export async function handleVaultChanged(client: QueryClient): Promise<void> {
  try {
    const result = await commands.refreshVault();
    if (result.status === "ok") await client.invalidateQueries({ queryKey: vaultKeys.all });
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
