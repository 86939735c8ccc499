// Generated from the native command table by `build/quorla-bindgen`; do not edit by hand.
// Regenerate with `make bindings`.

import { invoke } from "./ipc";

/** The answer of an enveloped command: its data, or the error value the native side sent. */
export type Result<T, E> = { status: "ok"; data: T } | { status: "error"; error: E };

/** Any JSON value. */
export type JsonValue = null | boolean | number | string | JsonValue[] | { [key: string]: JsonValue };

// Errors of the shell itself (an undecodable argument, an unknown command) arrive as texts for
// every command, so each error side also admits a text.
type Envelope<T, E> = Promise<Result<T, E | string>>;

// Leaves out what is undefined: the native side reads an absent key as an argument not given.
function argsOf(entries: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined));
}

// A rejection with an Error object means the call itself could not be carried out: rethrow it.
// Any other rejection value is the command's own error (or the shell's refusal text).
async function enveloped<T, E>(command: string, args: Record<string, unknown> = {}): Envelope<T, E> {
  try {
    return { status: "ok", data: await invoke<T>(command, args) };
  } catch (error) {
    if (error instanceof Error) throw error;
    return { status: "error", error: error as E | string };
  }
}

export const commands = {
  /**
   * Simple greeting command for demonstration purposes.
   */
  greet(name: string): Envelope<string, string> {
    return enveloped<string, string>("greet", argsOf({ name }));
  },
  /**
   * Loads user preferences from disk.
   * Returns default preferences if the file doesn't exist.
   */
  loadPreferences(): Envelope<AppPreferences, string> {
    return enveloped<AppPreferences, string>("load_preferences");
  },
  /**
   * Saves user preferences to disk.
   * Uses atomic write (temp file + rename) to prevent corruption.
   * A file there that could not be read is kept under another name first: answers that path, or null.
   */
  savePreferences(preferences: AppPreferences): Envelope<string | null, string> {
    return enveloped<string | null, string>("save_preferences", argsOf({ preferences }));
  },
  /**
   * Sends a native system notification.
   * On mobile platforms, returns an error as notifications are not yet supported.
   */
  sendNativeNotification(title: string, body?: string | null): Envelope<null, string> {
    return enveloped<null, string>("send_native_notification", argsOf({ title, body }));
  },
  /**
   * Saves emergency data to a JSON file for later recovery.
   * Validates filename and enforces a 10MB size limit.
   */
  saveEmergencyData(filename: string, data: JsonValue): Envelope<null, RecoveryError> {
    return enveloped<null, RecoveryError>("save_emergency_data", argsOf({ filename, data }));
  },
  /**
   * Loads emergency data from a previously saved JSON file.
   * Returns FileNotFound if the file doesn't exist.
   */
  loadEmergencyData(filename: string): Envelope<JsonValue, RecoveryError> {
    return enveloped<JsonValue, RecoveryError>("load_emergency_data", argsOf({ filename }));
  },
  /**
   * Removes recovery files older than the retention period.
   * Returns the count of removed files.
   */
  cleanupOldRecoveryFiles(): Envelope<number, RecoveryError> {
    return enveloped<number, RecoveryError>("cleanup_old_recovery_files");
  },
  /**
   * Shows the quick pane window and makes it the key window (for keyboard input).
   */
  showQuickPane(): Envelope<null, string> {
    return enveloped<null, string>("show_quick_pane");
  },
  /**
   * Dismisses the quick pane window.
   * On macOS, resigns key window status before hiding to avoid activating main window.
   */
  dismissQuickPane(): Envelope<null, string> {
    return enveloped<null, string>("dismiss_quick_pane");
  },
  /**
   * Toggles the quick pane window visibility.
   */
  toggleQuickPane(): Envelope<null, string> {
    return enveloped<null, string>("toggle_quick_pane");
  },
  /**
   * Returns the default shortcut constant for frontend use.
   */
  getDefaultQuickPaneShortcut(): Promise<string> {
    return invoke<string>("get_default_quick_pane_shortcut");
  },
  /**
   * Updates the global shortcut for the quick pane.
   * Pass None to reset to default.
   */
  updateQuickPaneShortcut(shortcut?: string | null): Envelope<null, string> {
    return enveloped<null, string>("update_quick_pane_shortcut", argsOf({ shortcut }));
  },
  /**
   * Read CLI config from ~/.quorla.json
   */
  readCliConfig(): Envelope<CliConfig, CliConfigError> {
    return enveloped<CliConfig, CliConfigError>("read_cli_config");
  },
  /**
   * Get the app's data directory path
   */
  getAppDataDir(): Envelope<string, string> {
    return enveloped<string, string>("get_app_data_dir");
  },
  /**
   * Open the app's data directory in the system file manager
   */
  openAppDataDir(): Envelope<null, string> {
    return enveloped<null, string>("open_app_data_dir");
  },
  /**
   * Check if running in development mode
   */
  isDevMode(): Promise<boolean> {
    return invoke<boolean>("is_dev_mode");
  },
  getDummyVaultPaths(): Promise<DummyVaultPaths> {
    return invoke<DummyVaultPaths>("get_dummy_vault_paths");
  },
  /**
   * Initialize the vault with the given configuration.
   * Should be called after preferences are loaded.
   */
  initVault(tasksDir: string, projectsDir: string, areasDir: string, ignore?: string[] | null): Envelope<null, VaultError> {
    return enveloped<null, VaultError>("init_vault", argsOf({ tasksDir, projectsDir, areasDir, ignore }));
  },
  /**
   * Check if the vault is configured
   */
  isVaultConfigured(): Promise<boolean> {
    return invoke<boolean>("is_vault_configured");
  },
  /**
   * Refresh the vault by re-scanning all directories.
   * Call this when receiving the vault-changed event.
   */
  refreshVault(): Envelope<null, VaultError> {
    return enveloped<null, VaultError>("refresh_vault");
  },
  /**
   * Get all tasks from the vault
   */
  listTasks(): Envelope<Task[], VaultError> {
    return enveloped<Task[], VaultError>("list_tasks");
  },
  /**
   * Get all projects from the vault
   */
  listProjects(): Envelope<Project[], VaultError> {
    return enveloped<Project[], VaultError>("list_projects");
  },
  /**
   * Get all areas from the vault
   */
  listAreas(): Envelope<Area[], VaultError> {
    return enveloped<Area[], VaultError>("list_areas");
  },
  /**
   * Get a task by ID
   */
  getTask(id: string): Envelope<Task, VaultError> {
    return enveloped<Task, VaultError>("get_task", argsOf({ id }));
  },
  /**
   * Get a project by ID
   */
  getProject(id: string): Envelope<Project, VaultError> {
    return enveloped<Project, VaultError>("get_project", argsOf({ id }));
  },
  /**
   * Get an area by ID
   */
  getArea(id: string): Envelope<Area, VaultError> {
    return enveloped<Area, VaultError>("get_area", argsOf({ id }));
  },
  /**
   * Create a new task
   */
  createTask(options: CreateTaskOptions): Envelope<Task, VaultError> {
    return enveloped<Task, VaultError>("create_task", argsOf({ options }));
  },
  /**
   * Create a new project
   */
  createProject(options: CreateProjectOptions): Envelope<Project, VaultError> {
    return enveloped<Project, VaultError>("create_project", argsOf({ options }));
  },
  /**
   * Update an existing task
   */
  updateTask(update: TaskUpdate): Envelope<Task, VaultError> {
    return enveloped<Task, VaultError>("update_task", argsOf({ update }));
  },
  /**
   * Update an existing project
   */
  updateProject(update: ProjectUpdate): Envelope<Project, VaultError> {
    return enveloped<Project, VaultError>("update_project", argsOf({ update }));
  },
  /**
   * Delete a task by ID.
   *
   * If `permanent` is true, the file is permanently deleted.
   * Otherwise, it's moved to the OS trash/recycle bin.
   */
  deleteTask(id: string, permanent: boolean): Envelope<null, VaultError> {
    return enveloped<null, VaultError>("delete_task", argsOf({ id, permanent }));
  },
  /**
   * Get raw file content for an entity (task, project, or area) by ID.
   * Returns the entire markdown file as a string.
   */
  getEntityRawContent(entityType: string, id: string): Envelope<string, VaultError> {
    return enveloped<string, VaultError>("get_entity_raw_content", argsOf({ entityType, id }));
  },
};

export type Commands = typeof commands;

/**
 * Application preferences that persist to disk.
 * Only contains settings that should be saved between sessions.
 */
export type AppPreferences = {
  theme: string;
  /**
   * Global shortcut for the quick pane (e.g., "CommandOrControl+Shift+.")
   * If None, uses the default shortcut
   */
  quickPaneShortcut: string | null;
  /**
   * User's preferred language (e.g., "en", "es", "de")
   * If None, uses system locale detection
   */
  language: string | null;
  /**
   * Directory containing task files
   */
  tasksDir: string | null;
  /**
   * Directory containing area files
   */
  areasDir: string | null;
  /**
   * Directory containing project files
   */
  projectsDir: string | null;
  /**
   * File-name patterns to ignore when scanning the vault directories
   */
  ignore: string[] | null;
  /**
   * Show features of the Obsidian note application (Open in Obsidian and the like)
   * Set when the vault directories lie inside an Obsidian vault
   */
  showObsidianFeatures: boolean | null;
  /**
   * If true, task files are deleted permanently with no recovery option
   * If false or None, tasks are moved to the OS trash
   */
  permanentDeleteTasks: boolean | null;
};

/**
 * Error types for recovery operations (typed for frontend matching)
 */
export type RecoveryError =
  /**
   * File does not exist (expected case, not a failure)
   */
  | { type: "FileNotFound" }
  /**
   * Filename validation failed
   */
  | { type: "ValidationError"; message: string }
  /**
   * Data exceeds size limit
   */
  | { type: "DataTooLarge"; max_bytes: number }
  /**
   * File system read/write error
   */
  | { type: "IoError"; message: string }
  /**
   * JSON serialization/deserialization error
   */
  | { type: "ParseError"; message: string };

/**
 * Config read from CLI's ~/.quorla.json
 * Note: CLI uses camelCase field names (tasksDir, areasDir, projectsDir)
 */
export type CliConfig = {
  tasksDir: string | null;
  areasDir: string | null;
  projectsDir: string | null;
  ignore: string[] | null;
};

/**
 * Error types for CLI config operations (typed for frontend matching)
 */
export type CliConfigError =
  /**
   * Home directory could not be determined
   */
  | { type: "HomeNotFound" }
  /**
   * ~/.quorla.json does not exist (CLI not configured - not a real error)
   */
  | { type: "FileNotFound" }
  /**
   * Failed to read the file
   */
  | { type: "ReadError"; message: string }
  /**
   * Failed to parse JSON
   */
  | { type: "ParseError"; message: string };

/**
 * Paths to dummy vault for development testing
 */
export type DummyVaultPaths = {
  tasksDir: string;
  areasDir: string;
  projectsDir: string;
};

/**
 * Vault operation error types
 */
export type VaultError =
  /**
   * Vault not configured (no directories set in preferences)
   */
  | { type: "notConfigured"; message: string }
  /**
   * File does not exist
   */
  | { type: "fileNotFound"; path: string }
  /**
   * Entity not found by ID
   */
  | { type: "entityNotFound"; entity_type: string; id: string }
  /**
   * Failed to read file
   */
  | { type: "readError"; path: string; message: string }
  /**
   * Failed to write file
   */
  | { type: "writeError"; path: string; message: string }
  /**
   * Failed to parse frontmatter
   */
  | { type: "parseError"; path: string; message: string }
  /**
   * Validation failed
   */
  | { type: "validationError"; field: string; message: string }
  /**
   * File watcher error
   */
  | { type: "watcherError"; message: string }
  /**
   * Internal error
   */
  | { type: "internal"; message: string }
  /**
   * The note changed on disk since the text the update was made from; nothing was
   * written, and `body` is what the file's body holds now
   */
  | { type: "changedOutside"; path: string; body: string };

/**
 * A task as handed to the user interface's typed client.
 * Keys are camelCase for the TypeScript side.
 */
export type Task = {
  /**
   * Unique identifier derived from file path
   */
  id: string;
  /**
   * Absolute file path to the task
   */
  path: string;
  /**
   * Task title from frontmatter
   */
  title: string;
  /**
   * Task status
   */
  status: TaskStatus;
  /**
   * Creation date (ISO 8601)
   */
  createdAt: string | null;
  /**
   * Last update date (ISO 8601)
   */
  updatedAt: string | null;
  /**
   * Completion date (ISO 8601) - set when status becomes done/dropped
   */
  completedAt: string | null;
  /**
   * Due date/datetime (ISO 8601)
   */
  due: string | null;
  /**
   * Scheduled date (ISO 8601)
   */
  scheduled: string | null;
  /**
   * Defer until date (ISO 8601)
   */
  deferUntil: string | null;
  /**
   * Area reference (WikiLink format, e.g., "[[Work]]")
   */
  area: string | null;
  /**
   * Project reference (WikiLink format) - first element of projects array
   */
  project: string | null;
  /**
   * Markdown body content (after frontmatter)
   */
  body: string;
};

/**
 * The statuses a task can have
 */
export type TaskStatus =
  | "inbox"
  | "icebox"
  | "ready"
  | "in-progress"
  | "blocked"
  | "dropped"
  | "done";

/**
 * A project as handed to the user interface's typed client.
 */
export type Project = {
  /**
   * Unique identifier derived from file path
   */
  id: string;
  /**
   * Absolute file path to the project
   */
  path: string;
  /**
   * Project title from frontmatter
   */
  title: string;
  /**
   * Project status (a project need not have one)
   */
  status: ProjectStatus | null;
  /**
   * Area reference (WikiLink format)
   */
  area: string | null;
  /**
   * Start date (ISO 8601)
   */
  startDate: string | null;
  /**
   * End date (ISO 8601)
   */
  endDate: string | null;
  /**
   * Short description
   */
  description: string | null;
  /**
   * Projects that block this one (WikiLink format)
   */
  blockedBy: string[] | null;
  /**
   * Markdown body content (after frontmatter)
   */
  body: string;
};

/**
 * The statuses a project can have
 */
export type ProjectStatus =
  | "planning"
  | "ready"
  | "blocked"
  | "in-progress"
  | "paused"
  | "done";

/**
 * An area as handed to the user interface's typed client.
 */
export type Area = {
  /**
   * Unique identifier derived from file path
   */
  id: string;
  /**
   * Absolute file path to the area
   */
  path: string;
  /**
   * Area title from frontmatter
   */
  title: string;
  /**
   * Area status (an area need not have one)
   */
  status: AreaStatus | null;
  /**
   * Area type, a free-form string (e.g., "client", "life-area")
   */
  areaType: string | null;
  /**
   * Short description
   */
  description: string | null;
  /**
   * Markdown body content (after frontmatter)
   */
  body: string;
};

/**
 * The statuses an area can have
 * Unlike tasks/projects, area status is for visibility only (active vs hidden).
 */
export type AreaStatus =
  | "active"
  | "archived";

/**
 * Options for creating a new task
 */
export type CreateTaskOptions = {
  title?: string | null;
  status?: TaskStatus | null;
  projectId?: string | null;
  areaId?: string | null;
  scheduled?: string | null;
  due?: string | null;
  deferUntil?: string | null;
};

/**
 * Options for creating a new project
 */
export type CreateProjectOptions = {
  title: string;
  status?: ProjectStatus | null;
  areaId?: string | null;
  description?: string | null;
  startDate?: string | null;
  endDate?: string | null;
};

/**
 * Fields that can be updated on a task
 */
export type TaskUpdate = {
  /**
   * Task ID (required to identify which task to update)
   */
  id: string;
  /**
   * New title (if provided)
   */
  title?: string | null;
  /**
   * New status (if provided)
   */
  status?: TaskStatus | null;
  /**
   * New project reference (if provided, empty string to clear)
   */
  project?: string | null;
  /**
   * New area reference (if provided, empty string to clear)
   */
  area?: string | null;
  /**
   * New scheduled date (if provided, empty string to clear)
   */
  scheduled?: string | null;
  /**
   * New due date (if provided, empty string to clear)
   */
  due?: string | null;
  /**
   * New defer-until date (if provided, empty string to clear)
   */
  deferUntil?: string | null;
  /**
   * New body content (if provided)
   */
  body?: string | null;
  /**
   * Token of the text the new body was edited from (if provided, the body is written only while the file still holds that text)
   */
  bodyBase?: string | null;
};

/**
 * Fields that can be updated on a project
 */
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
