import type { ComponentType } from "react";
import { registerAllCommands } from "../commands";
import { buildApplicationMenu, installMenuRebuildTriggers } from "../commands/app-menu";
import { useEscapeGuard } from "../commands/escape-guard";
import { runAutomaticUpdateCheck } from "../commands/update-check";
import { queryClient } from "../data/query-client";
import { tasksQuery } from "../data/tasks";
import { MainLayout } from "../shell/main-layout";
import { TaskDetailPanel } from "../shell/detail-pane";
import { viewComponents } from "../views/view-components";
import { ProjectStatusBadge } from "../views/view-router";
import { HeadingColorPicker } from "../tasks/heading-row";
import { DatePickerPopover } from "../../shared/dates/date-picker-popover";
import { preloadParts } from "../../shared/lazy-part";
import { useDeepLinks } from "./deep-links";

/**
 * The pieces of the main window's start that other modules provide: the Escape guard, the
 * deep-link handler, the static commands, the wait for the first task rows, the application
 * menu with its rebuild triggers, the load of the code the first screen does without, the
 * automatic update check and the layout; a test of the root hands in stand-ins.
 */
export interface StartupParts {
  useEscapeGuard: () => void;
  useDeepLinks: () => void;
  registerStaticCommands: () => void;
  untilFirstRows: () => Promise<void>;
  buildApplicationMenu: () => Promise<unknown>;
  installMenuRebuildTriggers: () => void;
  preloadDeferredParts: () => Promise<unknown>;
  startAutomaticUpdateCheck: () => void;
  Layout: ComponentType;
}

/** At most this long does the menu wait for the first task rows (a window never painted, say). */
export const FIRST_ROWS_WAIT_MS = 3_000;

/**
 * Settles once the tasks' first answer (or its failure) is in and the page has had a frame to
 * show it, or after FIRST_ROWS_WAIT_MS. The application menu waits for it: its build is a few
 * hundred invokes with every area and project, which would otherwise share the page's main
 * thread with the tasks' parts.
 */
export function untilFirstRows(): Promise<void> {
  const shown = queryClient
    .ensureQueryData(tasksQuery())
    .catch(() => {})
    .then(
      () =>
        new Promise<void>((resolve) => {
          requestAnimationFrame(() => setTimeout(resolve, 0));
        }),
    );
  const cap = new Promise<void>((resolve) => setTimeout(resolve, FIRST_ROWS_WAIT_MS));
  return Promise.race([shown, cap]);
}

export const defaultStartupParts: StartupParts = {
  useEscapeGuard,
  useDeepLinks,
  registerStaticCommands: registerAllCommands,
  untilFirstRows,
  buildApplicationMenu: () => buildApplicationMenu(),
  installMenuRebuildTriggers: () => void installMenuRebuildTriggers(),
  // The detail panel first: a press on a row (a click, or a drag starting) opens the task in it,
  // and the panel's code would otherwise be fetched and run during that press. Then the other
  // views: a click on the sidebar is the likeliest next step.
  preloadDeferredParts: () =>
    preloadParts([
      TaskDetailPanel,
      ...Object.values(viewComponents),
      ProjectStatusBadge,
      HeadingColorPicker,
      DatePickerPopover,
    ]),
  startAutomaticUpdateCheck: () => void runAutomaticUpdateCheck(),
  Layout: MainLayout,
};
