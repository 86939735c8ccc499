import type { LucideIcon } from "lucide-react";
import type { Area, Project, Task } from "../../shared/bindings";
import type { TextKey } from "../../shared/i18n/i18n";
import type { ShortcutChord } from "../../shared/shortcuts/shortcuts";
import type { NavView } from "../stores/navigation-store";
import type { FocusField } from "../stores/task-detail-store";

/** A literal label that is shown as it is, not looked up ("_dynamic:Home"). */
export type DynamicLabel = `_dynamic:${string}`;

export type CommandGroup =
  | "app"
  | "tasks"
  | "view"
  | "help"
  | "navigation"
  | "settings"
  | "file"
  | "clipboard"
  | "areas"
  | "projects";

export type EntityType = "task" | "project" | "area";

/** The application-menu submenu a command declares ("Quorla" is the application submenu). */
export type AppMenuName = "Quorla" | "File" | "Edit" | "View" | "Help";

export interface CommandSurfaces {
  /** Only an explicit false keeps the command out of the palette. */
  commandPalette?: boolean;
  /** The entity types whose context menus offer the command. */
  contextMenu?: readonly EntityType[];
  appMenu?: AppMenuName;
}

export interface CommandDefinition {
  /** Kebab-case and unique in the registry. */
  id: string;
  /** A text key, or a literal label after "_dynamic:"; it may be computed on every read. */
  readonly labelKey: TextKey | DynamicLabel;
  descriptionKey?: TextKey;
  icon?: LucideIcon;
  /** Surfaces that group commands treat a missing group as "other". */
  group?: CommandGroup;
  /** An accelerator text ("CmdOrCtrl+K"), or one per platform class where they must differ. */
  shortcut?: ShortcutChord;
  /** Extra lower-case search words. */
  keywords?: readonly string[];
  surfaces?: CommandSurfaces;
  supportsMultiSelect?: boolean;
  /** Missing means always available. */
  isAvailable?: (context: CommandContext) => boolean;
  /** May be asynchronous; what it yields is ignored. */
  execute: (context: CommandContext) => unknown;
}

export type CommandOutcome = { success: true } | { success: false; error: string };

export type ContextMenuTarget =
  | { type: "task"; entity: Task }
  | { type: "project"; entity: Project }
  | { type: "area"; entity: Area };

/** The entity a file or clipboard command acts on. */
export interface TargetEntity {
  id: string;
  path: string;
  title: string;
  type: EntityType;
}

export type ToastType = "info" | "success" | "error" | "warning";

/**
 * Everything a command may do to the application, in one object shared by every surface. The
 * cache members change the client cache only: the commands that change the vault send the
 * native command themselves and then record its answer here.
 */
export interface CommandContext {
  openPreferences(): void;
  /** True only when the cached preferences have the Obsidian switch exactly true. */
  isObsidianEnabled(): boolean;
  showToast(message: string, type?: ToastType): void;
  navigateToView(id: NavView): void;
  navigateToArea(id: string): void;
  navigateToProject(id: string): void;
  navigateToNoArea(): void;
  goBack(): void;
  goForward(): void;
  canGoBack(): boolean;
  canGoForward(): boolean;
  /** The cached lists, or an empty list while not loaded. */
  getAreas(): Area[];
  getProjects(): Project[];
  /** Collapses every cached area that is not archived. */
  collapseAllAreas(): void;
  expandAllAreas(): void;
  openExternalUrl(url: string): Promise<void>;
  /** The task open in the detail panel, or null. */
  readonly selectedTaskId: string | null;
  /** That task from the cached list, or null when none is open or the list does not hold it. */
  getSelectedTask(): Task | null;
  /** Opens the task in the detail panel (and shows the right pane). */
  openTask(id: string): void;
  /** Has the detail panel open one of its pickers (and shows the right pane). */
  focusField(field: Exclude<FocusField, "title">): void;
  updateTaskInCache(id: string, task: Task): void;
  /** Sends edits still waiting and resolves when the vault writes on their way have finished. */
  finishPendingWrites(): Promise<void>;
  addTaskToCache(task: Task): void;
  /** Closes the detail panel when it shows this task, and drops the task from the cache. */
  deleteTaskFromCache(id: string): void;
  /** True only when the cached preferences have permanent deletion exactly true. */
  isPermanentDeleteEnabled(): boolean;
  getContextMenuTarget(): ContextMenuTarget | null;
  setContextMenuTarget(target: ContextMenuTarget | null): void;
  /**
   * The element whose focus the availability rules look at; the page's focused element when
   * absent. A surface that takes the focus itself (the palette) names the one focused before.
   */
  focusedElement?(): Element | null;
}
