import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { toast } from "sonner";
import { commands, type AppPreferences, type CliConfig } from "../../shared/bindings";
import { t } from "../../shared/i18n/i18n";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { describeVaultError } from "./errors";
import { useSavePreferences } from "./preferences";

type IgnoreList = readonly string[] | null | undefined;

/** Two ignore lists are the same configuration when they hold the same patterns in any order. */
export function sameIgnoreList(a: IgnoreList, b: IgnoreList): boolean {
  const aAbsent = a === null || a === undefined;
  const bAbsent = b === null || b === undefined;
  if (aAbsent || bAbsent) return aAbsent && bAbsent;
  if (a.length !== b.length) return false;
  const sortedA = [...a].sort();
  const sortedB = [...b].sort();
  return sortedA.every((pattern, index) => pattern === sortedB[index]);
}

/** Whether going from `current` to `next` changes what the vault scans. */
export function vaultConfigChanges(current: AppPreferences, next: AppPreferences): boolean {
  return (
    current.tasksDir !== next.tasksDir ||
    current.areasDir !== next.areasDir ||
    current.projectsDir !== next.projectsDir ||
    !sameIgnoreList(current.ignore, next.ignore)
  );
}

/** The patterns to store: trimmed, blanks and repeats dropped (first place kept), null if none. */
export function cleanIgnorePatterns(patterns: readonly string[]): string[] | null {
  const kept: string[] = [];
  for (const pattern of patterns) {
    const trimmed = pattern.trim();
    if (trimmed && !kept.includes(trimmed)) kept.push(trimmed);
  }
  return kept.length > 0 ? kept : null;
}

/** The companion tool's settings over the current ones: each value it has replaces ours. */
export function mergeCliConfig(current: AppPreferences, config: CliConfig): AppPreferences {
  return {
    ...current,
    tasksDir: config.tasksDir ?? current.tasksDir,
    areasDir: config.areasDir ?? current.areasDir,
    projectsDir: config.projectsDir ?? current.projectsDir,
    ignore: config.ignore ?? current.ignore,
  };
}

/**
 * Empties the cache without leaving views behind: an entry someone observes is reset in place
 * (dropping it would leave its observers holding the old vault's data, never fetched again),
 * every other entry is removed.
 */
async function emptyCache(client: QueryClient): Promise<void> {
  await client.cancelQueries();
  const cache = client.getQueryCache();
  for (const query of cache.getAll()) {
    if (query.getObserversCount() > 0) query.reset();
    else cache.remove(query);
  }
}

const REINITIALIZING = "Reinitializing vault";

/**
 * Why init_vault refused: the native text for directories that are not there ("One or more
 * vault directories do not exist"), which the general wording of that error would hide behind
 * "Vault not configured".
 */
function initFailureWording(error: unknown): string {
  if (typeof error === "object" && error !== null) {
    const { type, message } = error as { type?: unknown; message?: unknown };
    if (type === "notConfigured" && typeof message === "string" && message !== "") return message;
  }
  return describeVaultError(error);
}

/**
 * Points the vault at other directories: what belongs to the old vault (custom orders, the open
 * task, the navigation, the cached data) goes first; then the native side scans the new one.
 * Whatever the outcome, the emptied entries are fetched again. False when the vault refused
 * (it then keeps the vault in force).
 */
async function reinitializeVault(
  client: QueryClient,
  dirs: { tasksDir: string; projectsDir: string; areasDir: string },
  ignore: string[] | null,
): Promise<boolean> {
  useDisplayOrderStore.getState().resetAllOrder();
  useTaskDetailStore.getState().closeTask();
  useNavigationStore.getState().resetNavigation();
  await emptyCache(client);
  let succeeded = false;
  try {
    const result = await commands.initVault(dirs.tasksDir, dirs.projectsDir, dirs.areasDir, ignore);
    if (result.status === "ok") succeeded = true;
    else toast.error(`${REINITIALIZING} failed`, { description: initFailureWording(result.error) });
  } catch (error) {
    toast.error(`${REINITIALIZING} failed`, { description: initFailureWording(error) });
  }
  // Every emptied entry that is observed now is fetched again, from whichever vault is in force.
  await client.invalidateQueries();
  return succeeded;
}

function complete(dir: string | null): dir is string {
  return dir !== null && dir !== "";
}

/**
 * The one way the Vault pane writes preferences: saves the whole record and, when the vault's
 * directories or patterns changed and all three directories are set, re-initialises the vault
 * first and saves only once the new vault is in force. A refused vault saves nothing, so that
 * the stored settings stay the last ones that worked (the next start opens that vault). `save`
 * resolves to whether everything succeeded; its failures have shown their own toasts.
 */
export function useVaultSave() {
  const client = useQueryClient();
  const savePreferences = useSavePreferences();
  const [reinitializing, setReinitializing] = useState(false);

  const save = async (current: AppPreferences, next: AppPreferences): Promise<boolean> => {
    const store = async () => {
      try {
        await savePreferences.mutateAsync(next);
        return true;
      } catch {
        return false;
      }
    };
    const changes = vaultConfigChanges(current, next);
    const { tasksDir, projectsDir, areasDir } = next;
    if (!changes || !complete(tasksDir) || !complete(projectsDir) || !complete(areasDir)) {
      return store();
    }
    setReinitializing(true);
    try {
      const succeeded = await reinitializeVault(
        client,
        { tasksDir, projectsDir, areasDir },
        next.ignore,
      );
      if (!succeeded) {
        toast.error(t("toast.error.vaultReinitialize"), {
          description: t("toast.error.vaultSettingsKept"),
        });
        return false;
      }
      return await store();
    } finally {
      setReinitializing(false);
    }
  };

  return { save, reinitializing };
}

/** The text of an error the companion configuration's reader answered, when it has one. */
function cliErrorMessage(error: unknown): string | undefined {
  if (typeof error === "string") return error;
  if (typeof error === "object" && error !== null && "message" in error) {
    return String((error as { message: unknown }).message);
  }
  return undefined;
}

/**
 * The companion tool's configuration, or null after telling the user why there is none: an
 * info toast when the tool was never set up, an error toast for anything else.
 */
export async function readCliConfig(): Promise<CliConfig | null> {
  let result: Awaited<ReturnType<typeof commands.readCliConfig>>;
  try {
    result = await commands.readCliConfig();
  } catch (error) {
    toast.error(t("toast.error.cliConfigRead"), { description: cliErrorMessage(error) });
    return null;
  }
  if (result.status === "ok") return result.data;
  const error = result.error;
  if (typeof error === "object" && error.type === "FileNotFound") {
    toast.info(t("preferences.vault.cliNotConfigured"));
  } else {
    const description = cliErrorMessage(error);
    toast.error(t("toast.error.cliConfigRead"), description ? { description } : undefined);
  }
  return null;
}
