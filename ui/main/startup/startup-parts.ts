import type { ComponentType } from "react";
import { registerAllCommands } from "../commands";
import { useEscapeGuard } from "../commands/escape-guard";
import { MainLayout } from "../shell/main-layout";

/**
 * The pieces of the main window's start that other modules provide: the Escape guard, the
 * deep-link handler, the static commands, the application menu with its rebuild triggers, the
 * automatic update check and the layout. Until a module provides its piece, the start goes on
 * without it.
 */
export interface StartupParts {
  useEscapeGuard: () => void;
  useDeepLinks: () => void;
  registerStaticCommands: () => void;
  buildApplicationMenu: () => Promise<unknown>;
  installMenuRebuildTriggers: () => void;
  startAutomaticUpdateCheck: () => void;
  Layout: ComponentType;
}

export const defaultStartupParts: StartupParts = {
  useEscapeGuard,
  useDeepLinks: () => {},
  registerStaticCommands: registerAllCommands,
  buildApplicationMenu: () => Promise.resolve(),
  installMenuRebuildTriggers: () => {},
  startAutomaticUpdateCheck: () => {},
  Layout: MainLayout,
};
