/**
 * Every query key of the main window's cache, built in one place. Keys are matched by prefix when
 * queries are invalidated or cancelled, so ["vault"] reaches every vault list and entry.
 */
export const vaultKeys = {
  all: ["vault"] as const,
  tasks: () => ["vault", "tasks"] as const,
  task: (id: string) => ["vault", "tasks", id] as const,
  projects: () => ["vault", "projects"] as const,
  project: (id: string) => ["vault", "projects", id] as const,
  areas: () => ["vault", "areas"] as const,
};

export const preferenceKeys = {
  all: ["preferences"] as const,
  preferences: () => ["preferences"] as const,
  devMode: () => ["is-dev-mode"] as const,
  defaultQuickPaneShortcut: () => ["default-quick-pane-shortcut"] as const,
};

export const appKeys = {
  version: () => ["app-version"] as const,
};
