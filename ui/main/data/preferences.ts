import { useIsMutating, useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { commands, type AppPreferences } from "../../shared/bindings";
import { t } from "../../shared/i18n/i18n";
import { preferenceKeys } from "./keys";

export const defaultPreferences: AppPreferences = {
  theme: "system",
  quickPaneShortcut: null,
  language: null,
  tasksDir: null,
  areasDir: null,
  projectsDir: null,
  ignore: null,
  showObsidianFeatures: null,
  permanentDeleteTasks: null,
};

// One toast however often the unreadable file is loaded again.
const UNREADABLE_TOAST_ID = "preferences-unreadable";

/**
 * The stored preferences, or the defaults when they cannot be read. Then the user hears why, and
 * that the file is kept aside (by the native save) before a change replaces it.
 */
export const preferencesQuery = {
  queryKey: preferenceKeys.preferences(),
  staleTime: 300_000,
  gcTime: 600_000,
  queryFn: async (): Promise<AppPreferences> => {
    const result = await commands.loadPreferences();
    if (result.status === "ok") return result.data;
    toast.error(t("toast.error.preferencesUnreadable"), {
      id: UNREADABLE_TOAST_ID,
      description: t("toast.error.preferencesUnreadableDescription", {
        message: errorText(result.error),
      }),
    });
    return { ...defaultPreferences };
  },
};

export function usePreferences() {
  return useQuery(preferencesQuery);
}

/** The text of a command's plain error: the text itself, anything else as JSON. */
export function errorText(error: unknown): string {
  return typeof error === "string" ? error : JSON.stringify(error);
}

const SAVE_PREFERENCES_KEY = ["save-preferences"] as const;

/** Stores a whole preferences record; callers pass the current record with their change applied. */
export function useSavePreferences() {
  const client = useQueryClient();
  return useMutation({
    mutationKey: SAVE_PREFERENCES_KEY,
    mutationFn: async (preferences: AppPreferences) => {
      const result = await commands.savePreferences(preferences);
      if (result.status === "error") {
        const text = errorText(result.error);
        toast.error("Failed to save preferences", { description: text });
        throw new Error(text);
      }
      return { preferences, keptUnreadable: result.data };
    },
    onSuccess: ({ preferences, keptUnreadable }) => {
      client.setQueryData(preferenceKeys.preferences(), preferences);
      if (keptUnreadable === null) {
        toast.success(t("toast.success.preferencesSaved"));
        return;
      }
      toast.dismiss(UNREADABLE_TOAST_ID);
      toast.success(t("toast.success.preferencesSaved"), {
        description: t("toast.success.preferencesKept", { path: keptUnreadable }),
      });
    },
  });
}

/** Whether any save of the preferences is running, wherever it was started. */
export function useIsSavingPreferences(): boolean {
  return useIsMutating({ mutationKey: SAVE_PREFERENCES_KEY }) > 0;
}
