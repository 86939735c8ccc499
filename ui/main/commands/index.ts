/**
 * The main window's commands: the five static lists, registered once in this order, which is
 * also the order of every listing and of the keyboard's matching.
 */
import { appCommands } from "./app-commands";
import { fileCommands } from "./file-commands";
import { navigationCommands } from "./navigation-commands";
import { registerCommands } from "./registry";
import { taskCommands } from "./task-commands";
import { windowCommands } from "./window-commands";

export const staticCommandLists = [
  appCommands,
  navigationCommands,
  windowCommands,
  taskCommands,
  fileCommands,
] as const;

export function registerAllCommands(): void {
  for (const list of staticCommandLists) registerCommands(list);
}
