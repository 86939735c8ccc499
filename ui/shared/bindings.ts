// Typed bindings of the native commands: one method per command, in the native command list's order.

import { invoke } from "./ipc";

export type Result<T, E> = { status: "ok"; data: T } | { status: "error"; error: E };

export type JsonValue =
  null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

export type TaskStatus =
  "inbox" | "icebox" | "ready" | "in-progress" | "blocked" | "dropped" | "done";
export type ProjectStatus = "planning" | "ready" | "blocked" | "in-progress" | "paused" | "done";
export type AreaStatus = "active" | "archived";

export type Task = {
  id: string;
  path: string;
  title: string;
  status: TaskStatus;
  createdAt: string | null;
  updatedAt: string | null;
  completedAt: string | null;
  due: string | null;
  scheduled: string | null;
  deferUntil: string | null;
  area: string | null;
  project: string | null;
  body: string;
};

export type Project = {
  id: string;
  path: string;
  title: string;
  status: ProjectStatus | null;
  area: string | null;
  startDate: string | null;
  endDate: string | null;
  description: string | null;
  blockedBy: string[] | null;
  body: string;
};

export type Area = {
  id: string;
  path: string;
  title: string;
  status: AreaStatus | null;
  areaType: string | null;
  description: string | null;
  body: string;
};

export type CreateTaskOptions = {
  title?: string | null;
  status?: TaskStatus | null;
  projectId?: string | null;
  areaId?: string | null;
  scheduled?: string | null;
  due?: string | null;
  deferUntil?: string | null;
};

export type TaskUpdate = {
  id: string;
  title?: string | null;
  status?: TaskStatus | null;
  project?: string | null;
  area?: string | null;
  scheduled?: string | null;
  due?: string | null;
  deferUntil?: string | null;
  body?: string | null;
};

export type CreateProjectOptions = {
  title: string;
  status?: ProjectStatus | null;
  areaId?: string | null;
  description?: string | null;
  startDate?: string | null;
  endDate?: string | null;
};

export type ProjectUpdate = {
  id: string;
  title?: string | null;
  status?: ProjectStatus | null;
  area?: string | null;
  description?: string | null;
  startDate?: string | null;
  endDate?: string | null;
  body?: string | null;
};

export type VaultError =
  | { type: "notConfigured"; message: string }
  | { type: "fileNotFound"; path: string }
  | { type: "entityNotFound"; entity_type: string; id: string }
  | { type: "readError"; path: string; message: string }
  | { type: "writeError"; path: string; message: string }
  | { type: "parseError"; path: string; message: string }
  | { type: "validationError"; field: string; message: string }
  | { type: "watcherError"; message: string }
  | { type: "internal"; message: string };

export type AppPreferences = {
  theme: string;
  quickPaneShortcut: string | null;
  language: string | null;
  tasksDir: string | null;
  areasDir: string | null;
  projectsDir: string | null;
  ignore: string[] | null;
  showObsidianFeatures: boolean | null;
  permanentDeleteTasks: boolean | null;
};

export type CliConfig = {
  tasksDir: string | null;
  areasDir: string | null;
  projectsDir: string | null;
  ignore: string[] | null;
};

export type CliConfigError =
  | { type: "HomeNotFound" }
  | { type: "FileNotFound" }
  | { type: "ReadError"; message: string }
  | { type: "ParseError"; message: string };

export type RecoveryError =
  | { type: "FileNotFound" }
  | { type: "ValidationError"; message: string }
  | { type: "DataTooLarge"; max_bytes: number }
  | { type: "IoError"; message: string }
  | { type: "ParseError"; message: string };

export type DummyVaultPaths = { tasksDir: string; areasDir: string; projectsDir: string };

export type EntityType = "task" | "project" | "area";

// Errors of the shell itself (an undecodable argument, an unknown command) arrive as texts for
// every command, so each error side also admits a text.
type Envelope<T, E> = Promise<Result<T, E | string>>;

/** Builds the argument object, leaving out what is undefined: the native side reads an absent key as not given. */
function argsOf(entries: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined));
}

async function enveloped<T, E>(cmd: string, args: Record<string, unknown> = {}): Envelope<T, E> {
  try {
    return { status: "ok", data: await invoke<T>(cmd, args) };
  } catch (error) {
    // An Error object means the request itself failed: that is not the command's answer.
    if (error instanceof Error) throw error;
    return { status: "error", error: error as E | string };
  }
}

export const commands = {
  greet: (name: string) => enveloped<string, string>("greet", argsOf({ name })),
  loadPreferences: () => enveloped<AppPreferences, string>("load_preferences"),
  savePreferences: (preferences: AppPreferences) =>
    enveloped<null, string>("save_preferences", argsOf({ preferences })),
  sendNativeNotification: (title: string, body?: string | null) =>
    enveloped<null, string>("send_native_notification", argsOf({ title, body })),
  saveEmergencyData: (filename: string, data: JsonValue) =>
    enveloped<null, RecoveryError>("save_emergency_data", argsOf({ filename, data })),
  loadEmergencyData: (filename: string) =>
    enveloped<JsonValue, RecoveryError>("load_emergency_data", argsOf({ filename })),
  cleanupOldRecoveryFiles: () => enveloped<number, RecoveryError>("cleanup_old_recovery_files"),
  showQuickPane: () => enveloped<null, string>("show_quick_pane"),
  dismissQuickPane: () => enveloped<null, string>("dismiss_quick_pane"),
  toggleQuickPane: () => enveloped<null, string>("toggle_quick_pane"),
  getDefaultQuickPaneShortcut: () => invoke<string>("get_default_quick_pane_shortcut"),
  updateQuickPaneShortcut: (shortcut: string | null) =>
    enveloped<null, string>("update_quick_pane_shortcut", argsOf({ shortcut })),
  readCliConfig: () => enveloped<CliConfig, CliConfigError>("read_cli_config"),
  getAppDataDir: () => enveloped<string, string>("get_app_data_dir"),
  openAppDataDir: () => enveloped<null, string>("open_app_data_dir"),
  isDevMode: () => invoke<boolean>("is_dev_mode"),
  getDummyVaultPaths: () => invoke<DummyVaultPaths>("get_dummy_vault_paths"),
  initVault: (tasksDir: string, projectsDir: string, areasDir: string, ignore?: string[] | null) =>
    enveloped<null, VaultError>("init_vault", argsOf({ tasksDir, projectsDir, areasDir, ignore })),
  isVaultConfigured: () => invoke<boolean>("is_vault_configured"),
  refreshVault: () => enveloped<null, VaultError>("refresh_vault"),
  listTasks: () => enveloped<Task[], VaultError>("list_tasks"),
  listProjects: () => enveloped<Project[], VaultError>("list_projects"),
  listAreas: () => enveloped<Area[], VaultError>("list_areas"),
  getTask: (id: string) => enveloped<Task, VaultError>("get_task", argsOf({ id })),
  getProject: (id: string) => enveloped<Project, VaultError>("get_project", argsOf({ id })),
  getArea: (id: string) => enveloped<Area, VaultError>("get_area", argsOf({ id })),
  createTask: (options: CreateTaskOptions) =>
    enveloped<Task, VaultError>("create_task", argsOf({ options })),
  createProject: (options: CreateProjectOptions) =>
    enveloped<Project, VaultError>("create_project", argsOf({ options })),
  updateTask: (update: TaskUpdate) =>
    enveloped<Task, VaultError>("update_task", argsOf({ update })),
  updateProject: (update: ProjectUpdate) =>
    enveloped<Project, VaultError>("update_project", argsOf({ update })),
  deleteTask: (id: string, permanent: boolean) =>
    enveloped<null, VaultError>("delete_task", argsOf({ id, permanent })),
  getEntityRawContent: (entityType: EntityType, id: string) =>
    enveloped<string, VaultError>("get_entity_raw_content", argsOf({ entityType, id })),
};

export type Commands = typeof commands;
