import {
  ChevronsDownUp,
  ChevronsUpDown,
  CircleQuestionMark,
  Command,
  Maximize,
  PanelLeft,
  PanelRight,
  Plus,
  Search,
} from "lucide-react";
import { getCurrentWindow } from "../../shared/platform/window";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { useUIStore } from "../stores/ui-store";
import type { CommandDefinition } from "./types";

/** The documentation site; its overview page is what "Help" opens. */
export const DOCUMENTATION_SITE = "https://docs.quorla.app";

const ui = () => useUIStore.getState();

/** The palette and search toggles, "Create Task", the pane toggles and "Help". */
export const appCommands: CommandDefinition[] = [
  {
    id: "toggle-command-palette",
    labelKey: "commands.toggleCommandPalette.label",
    descriptionKey: "commands.toggleCommandPalette.description",
    icon: Command,
    group: "app",
    shortcut: "CmdOrCtrl+K",
    keywords: ["command", "palette", "search", "quick", "actions"],
    surfaces: { commandPalette: false, appMenu: "View" },
    execute: () => ui().toggleCommandPalette(),
  },
  {
    id: "quick-search",
    labelKey: "commands.quickSearch.label",
    descriptionKey: "commands.quickSearch.description",
    icon: Search,
    group: "app",
    shortcut: "CmdOrCtrl+P",
    keywords: ["search", "find", "task", "quick", "go", "open"],
    surfaces: { commandPalette: false, appMenu: "View" },
    execute: () => ui().setQuickSearchOpen(true),
  },
  {
    id: "create-task",
    labelKey: "commands.createTask.label",
    descriptionKey: "commands.createTask.description",
    icon: Plus,
    group: "tasks",
    shortcut: "CmdOrCtrl+N",
    keywords: ["task", "new", "create", "add"],
    surfaces: { commandPalette: true, appMenu: "File" },
    execute: () => useTaskCreationStore.getState().triggerCreate(),
  },
  {
    id: "toggle-left-sidebar",
    labelKey: "commands.toggleLeftSidebar.label",
    descriptionKey: "commands.toggleLeftSidebar.description",
    icon: PanelLeft,
    group: "view",
    shortcut: "CmdOrCtrl+1",
    keywords: ["sidebar", "left", "panel", "toggle", "show", "hide"],
    surfaces: { commandPalette: true, appMenu: "View" },
    execute: () => ui().toggleLeftSidebar(),
  },
  {
    id: "toggle-right-sidebar",
    labelKey: "commands.toggleRightSidebar.label",
    descriptionKey: "commands.toggleRightSidebar.description",
    icon: PanelRight,
    group: "view",
    shortcut: "CmdOrCtrl+2",
    keywords: ["sidebar", "right", "panel", "toggle", "show", "hide"],
    surfaces: { commandPalette: true, appMenu: "View" },
    execute: () => ui().toggleRightSidebar(),
  },
  {
    id: "collapse-all-areas",
    labelKey: "commands.collapseAllAreas.label",
    descriptionKey: "commands.collapseAllAreas.description",
    icon: ChevronsDownUp,
    group: "view",
    keywords: ["collapse", "areas", "sidebar", "fold"],
    surfaces: { commandPalette: true, appMenu: "View" },
    execute: (context) => context.collapseAllAreas(),
  },
  {
    id: "expand-all-areas",
    labelKey: "commands.expandAllAreas.label",
    descriptionKey: "commands.expandAllAreas.description",
    icon: ChevronsUpDown,
    group: "view",
    keywords: ["expand", "areas", "sidebar", "unfold"],
    surfaces: { commandPalette: true, appMenu: "View" },
    execute: (context) => context.expandAllAreas(),
  },
  {
    id: "toggle-fullscreen",
    labelKey: "commands.toggleFullscreen.label",
    descriptionKey: "commands.toggleFullscreen.description",
    icon: Maximize,
    group: "view",
    // F11 is full screen on this side of the platforms; Ctrl+F would be Find there.
    shortcut: { mac: "Ctrl+CmdOrCtrl+F", other: "F11" },
    keywords: ["fullscreen", "full", "screen", "maximize", "window"],
    surfaces: { commandPalette: true, appMenu: "View" },
    // A refusal of the shell fails the command, so that the surface reports it.
    execute: async () => {
      const window = getCurrentWindow();
      await window.setFullscreen(!(await window.isFullscreen()));
    },
  },
  {
    id: "open-help",
    labelKey: "commands.openHelp.label",
    descriptionKey: "commands.openHelp.description",
    icon: CircleQuestionMark,
    group: "help",
    keywords: ["help", "documentation", "docs", "guide", "manual"],
    surfaces: { commandPalette: true, appMenu: "Help" },
    execute: (context) => {
      context.openExternalUrl(`${DOCUMENTATION_SITE}/desktop/overview/`).catch(() => {});
    },
  },
];
