import { useEffect } from "react";
import { commands } from "../../shared/bindings";
import { AppErrorBoundary } from "./error-boundary";
import { chooseLanguage } from "./language";
import { defaultStartupParts, type StartupParts } from "./startup-parts";
import { ThemeProvider } from "./theme-provider";
import { EntityLookupsProvider } from "../data/lookups";
import { useVaultSync } from "../data/sync";

export const UPDATE_CHECK_DELAY_MS = 5_000;

/**
 * Preferences, then the language, then (once the first task rows are shown) the application
 * menu and the code of what the first screen did not need; a failing step ends the chain quietly.
 */
export async function runStartupChain(parts: StartupParts): Promise<void> {
  try {
    const preferences = await commands.loadPreferences();
    await chooseLanguage(preferences.status === "ok" ? preferences.data.language : null);
    await parts.untilFirstRows();
    await parts.buildApplicationMenu();
    parts.installMenuRebuildTriggers();
    await parts.preloadDeferredParts();
  } catch {
    // Nothing is shown: the window works without the menu until the next load.
  }
}

export function MainApp({ parts = defaultStartupParts }: { parts?: StartupParts }) {
  parts.useEscapeGuard();
  useVaultSync();
  parts.useDeepLinks();

  useEffect(() => {
    parts.registerStaticCommands();
    void runStartupChain(parts);
    commands.cleanupOldRecoveryFiles().catch(() => {});
    const timer = window.setTimeout(() => parts.startAutomaticUpdateCheck(), UPDATE_CHECK_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [parts]);

  const { Layout } = parts;
  return (
    <AppErrorBoundary>
      <ThemeProvider>
        <EntityLookupsProvider>
          <Layout />
        </EntityLookupsProvider>
      </ThemeProvider>
    </AppErrorBoundary>
  );
}
