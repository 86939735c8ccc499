import { useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { toast } from "sonner";
import { commands } from "../../shared/bindings";
import { t } from "../../shared/i18n/i18n";
import { preferenceKeys } from "./keys";
import { errorText, usePreferences, useSavePreferences } from "./preferences";

/** The native side's default, shown until its own answer has arrived. */
export const FALLBACK_QUICK_PANE_SHORTCUT = "CommandOrControl+Shift+.";

export function useDefaultQuickPaneShortcut(): string {
  const { data } = useQuery({
    queryKey: preferenceKeys.defaultQuickPaneShortcut(),
    queryFn: () => commands.getDefaultQuickPaneShortcut(),
    staleTime: Infinity,
  });
  return data ?? FALLBACK_QUICK_PANE_SHORTCUT;
}

/** Registers a shortcut system-wide; the error text when the native side refuses it. */
async function register(shortcut: string | null): Promise<string | null> {
  try {
    const result = await commands.updateQuickPaneShortcut(shortcut);
    return result.status === "error" ? errorText(result.error) : null;
  } catch (error) {
    return error instanceof Error ? error.message : errorText(error);
  }
}

/**
 * Changes the quick pane's system-wide shortcut: registers the new one (null: the default),
 * then stores it in the preferences. A shortcut the native side refuses changes nothing; when
 * storing fails, the previous shortcut is registered again so that the stored and the
 * registered one agree.
 */
export function useChangeQuickPaneShortcut() {
  const { data: preferences } = usePreferences();
  const save = useSavePreferences();
  const [running, setRunning] = useState(false);

  const change = async (shortcut: string | null): Promise<void> => {
    if (!preferences) return;
    const previous = preferences.quickPaneShortcut;
    setRunning(true);
    try {
      const refusal = await register(shortcut);
      if (refusal !== null) {
        toast.error(t("toast.error.shortcutFailed"), { description: refusal });
        return;
      }
      try {
        await save.mutateAsync({ ...preferences, quickPaneShortcut: shortcut });
      } catch {
        // The save has shown its own error toast.
        if ((await register(previous)) !== null) {
          toast.error(t("toast.error.shortcutRestoreFailed"), {
            description: t("toast.error.shortcutRestoreDescription"),
          });
        }
      }
    } finally {
      setRunning(false);
    }
  };

  return { change, isPending: running || save.isPending };
}
