import type { ComponentType } from "react";
import { registerAllCommands } from "../commands";
import { buildApplicationMenu, installMenuRebuildTriggers } from "../commands/app-menu";
import { useEscapeGuard } from "../commands/escape-guard";
import { runAutomaticUpdateCheck } from "../commands/update-check";
import { MainLayout } from "../shell/main-layout";
import { useDeepLinks } from "./deep-links";

/**
 * The pieces of the main window's start that other modules provide: the Escape guard, the
 * deep-link handler, the static commands, the application menu with its rebuild triggers, the
 * automatic update check and the layout; a test of the root hands in stand-ins.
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
  useDeepLinks,
  registerStaticCommands: registerAllCommands,
  buildApplicationMenu: () => buildApplicationMenu(),
  installMenuRebuildTriggers: () => void installMenuRebuildTriggers(),
  startAutomaticUpdateCheck: () => void runAutomaticUpdateCheck(),
  Layout: MainLayout,
};
