import {
  queryOptions,
  useMutation,
  useQuery,
  useQueryClient,
  type QueryClient,
} from "@tanstack/react-query";
import { useMemo } from "react";
import { toast } from "sonner";
import {
  commands,
  type Area,
  type CreateTaskOptions,
  type Project,
  type ProjectUpdate,
  type Result,
  type Task,
  type TaskUpdate,
} from "../shared/bindings";
import { queryClient as defaultQueryClient } from "./query-client";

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

const LIST_STALE_TIME = 60_000;
const OWN_MUTATION_WINDOW_MS = 500;

// ---------------------------------------------------------------------------------------------
// Own-mutation clock: tells the watcher's echo of the page's own writes from outside changes.

let lastOwnMutation = 0;

export function markOwnMutation(): void {
  lastOwnMutation = Date.now();
}

export function isWithinOwnMutationWindow(): boolean {
  return Date.now() - lastOwnMutation < OWN_MUTATION_WINDOW_MS;
}

// ---------------------------------------------------------------------------------------------
// Errors

function field(error: Record<string, unknown>, name: string): string {
  return String(error[name]);
}

export function describeVaultError(error: unknown): string {
  if (typeof error !== "object" || error === null) return "Unknown error occurred";
  const record = error as Record<string, unknown>;
  switch (record.type) {
    case "notConfigured":
      return "Vault not configured. Please set up your task directories in preferences.";
    case "fileNotFound":
      return `File not found: ${field(record, "path")}`;
    case "entityNotFound":
      return `${field(record, "entity_type")} not found: ${field(record, "id")}`;
    case "readError":
      return `Failed to read file: ${field(record, "message")}`;
    case "writeError":
      return `Failed to write file: ${field(record, "message")}`;
    case "parseError":
      return `Failed to parse file: ${field(record, "message")}`;
    case "validationError":
      return `Validation error (${field(record, "field")}): ${field(record, "message")}`;
    case "watcherError":
      return `File watcher error: ${field(record, "message")}`;
    case "internal":
      return `Internal error: ${field(record, "message")}`;
    default:
      return "Unknown error occurred";
  }
}

/** Shows the error toast of a failed vault action and returns its wording. */
export function reportVaultError(error: unknown, action: string): string {
  const wording = describeVaultError(error);
  toast.error(`${action} failed`, { description: wording });
  return wording;
}

// ---------------------------------------------------------------------------------------------
// Cache writers shared by the mutations, the listeners and the commands

function upsertById<T extends { id: string }>(list: T[], item: T): T[] {
  const index = list.findIndex((entry) => entry.id === item.id);
  if (index < 0) return [...list, item];
  const next = [...list];
  next[index] = item;
  return next;
}

function replaceById<T extends { id: string }>(list: T[] | undefined, item: T): T[] | undefined {
  return list?.map((entry) => (entry.id === item.id ? item : entry));
}

/**
 * A created task goes to the end of the tasks list (or starts one) and into its own entry. When a
 * refetch already brought it, the list element is replaced instead, so it is never listed twice.
 */
export function appendTaskToCache(task: Task, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => upsertById(list ?? [], task));
  client.setQueryData(vaultKeys.task(task.id), task);
}

/** A changed task replaces its list element (an absent list stays absent) and its own entry. */
export function replaceTaskInCache(task: Task, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => replaceById(list, task));
  client.setQueryData(vaultKeys.task(task.id), task);
}

export function removeTaskFromCache(id: string, client: QueryClient = defaultQueryClient): void {
  client.setQueryData<Task[]>(vaultKeys.tasks(), (list) => list?.filter((task) => task.id !== id));
  client.removeQueries({ queryKey: vaultKeys.task(id), exact: true });
}

export function replaceProjectInCache(
  project: Project,
  client: QueryClient = defaultQueryClient,
): void {
  client.setQueryData<Project[]>(vaultKeys.projects(), (list) => replaceById(list, project));
  client.setQueryData(vaultKeys.project(project.id), project);
}

// ---------------------------------------------------------------------------------------------
// List queries

function listQuery<T>(
  key: readonly string[],
  load: () => Promise<Result<T[], unknown>>,
  action: string,
) {
  return queryOptions({
    queryKey: key,
    staleTime: LIST_STALE_TIME,
    queryFn: async (): Promise<T[]> => {
      const result = await load();
      if (result.status === "error") throw new Error(reportVaultError(result.error, action));
      return result.data;
    },
  });
}

export const tasksQuery = () =>
  listQuery<Task>(vaultKeys.tasks(), commands.listTasks, "Loading tasks");
export const projectsQuery = () =>
  listQuery<Project>(vaultKeys.projects(), commands.listProjects, "Loading projects");
export const areasQuery = () =>
  listQuery<Area>(vaultKeys.areas(), commands.listAreas, "Loading areas");

export function useTasks() {
  return useQuery(tasksQuery());
}

export function useProjects() {
  return useQuery(projectsQuery());
}

export function useAreas() {
  return useQuery(areasQuery());
}

const NO_TASKS: Task[] = [];
const NO_PROJECTS: Project[] = [];
const NO_AREAS: Area[] = [];

export function useVaultData() {
  const tasks = useTasks();
  const projects = useProjects();
  const areas = useAreas();
  return {
    tasks: tasks.data ?? NO_TASKS,
    projects: projects.data ?? NO_PROJECTS,
    areas: areas.data ?? NO_AREAS,
    isLoading: tasks.isLoading || projects.isLoading || areas.isLoading,
    isError: tasks.isError || projects.isError || areas.isError,
    error: tasks.error ?? projects.error ?? areas.error ?? null,
  };
}

// ---------------------------------------------------------------------------------------------
// Lookups

const isFinished = (task: Task) => task.status === "done" || task.status === "dropped";
const hasText = (value: string | null) => value !== null && value !== "";

export function createEntityLookups(tasks: Task[], projects: Project[], areas: Area[]) {
  const tasksById = new Map(tasks.map((task) => [task.id, task]));
  const projectsById = new Map(projects.map((project) => [project.id, project]));
  const areasById = new Map(areas.map((area) => [area.id, area]));

  const getTasksByProjectId = (projectId: string): Task[] => {
    const project = projectsById.get(projectId);
    if (!project) return [];
    return tasks.filter((task) => task.project?.includes(project.title));
  };

  const getTaskCounts = (projectId: string) => {
    const projectTasks = getTasksByProjectId(projectId);
    return {
      taskCount: projectTasks.length,
      completedTaskCount: projectTasks.filter(isFinished).length,
    };
  };

  return {
    getTaskById: (id: string) => tasksById.get(id),
    getProjectById: (id: string) => projectsById.get(id),
    getAreaById: (id: string) => areasById.get(id),
    getProjectsByAreaId: (areaId: string): Project[] => {
      const area = areasById.get(areaId);
      if (!area) return [];
      return projects.filter((project) => project.area?.includes(area.title));
    },
    getOrphanProjects: () => projects.filter((project) => !hasText(project.area)),
    getTasksByProjectId,
    getAreaDirectTasks: (areaId: string): Task[] => {
      const area = areasById.get(areaId);
      if (!area) return [];
      return tasks.filter((task) => task.area?.includes(area.title) && !hasText(task.project));
    },
    getOrphanTasks: () => tasks.filter((task) => !hasText(task.project) && !hasText(task.area)),
    getActiveProjects: () =>
      projects.filter((project) => project.status !== "done" && project.status !== "paused"),
    getActiveAreas: () => areas.filter((area) => area.status !== "archived"),
    getProjectCompletion: (projectId: string): number => {
      const { taskCount, completedTaskCount } = getTaskCounts(projectId);
      return taskCount === 0 ? 0 : Math.round((completedTaskCount / taskCount) * 100);
    },
    getTaskCounts,
  };
}

export type EntityLookups = ReturnType<typeof createEntityLookups>;

export function useEntityLookups(): EntityLookups {
  const { tasks, projects, areas } = useVaultData();
  return useMemo(() => createEntityLookups(tasks, projects, areas), [tasks, projects, areas]);
}

// ---------------------------------------------------------------------------------------------
// Mutations

/** An optional text of an update: null keeps the value, the empty text clears it. */
function applyClearable(current: string | null, next: string | null | undefined): string | null {
  if (next === null || next === undefined) return current;
  return next === "" ? null : next;
}

function keep<T>(current: T, next: T | null | undefined): T {
  return next === null || next === undefined ? current : next;
}

export function applyTaskUpdate(task: Task, update: TaskUpdate): Task {
  return {
    ...task,
    title: keep(task.title, update.title),
    status: keep(task.status, update.status),
    project: applyClearable(task.project, update.project),
    area: applyClearable(task.area, update.area),
    scheduled: applyClearable(task.scheduled, update.scheduled),
    due: applyClearable(task.due, update.due),
    deferUntil: applyClearable(task.deferUntil, update.deferUntil),
    body: keep(task.body, update.body),
  };
}

export function applyProjectUpdate(project: Project, update: ProjectUpdate): Project {
  return {
    ...project,
    title: keep(project.title, update.title),
    status: keep(project.status, update.status),
    area: applyClearable(project.area, update.area),
    description: applyClearable(project.description, update.description),
    startDate: applyClearable(project.startDate, update.startDate),
    endDate: applyClearable(project.endDate, update.endDate),
    body: keep(project.body, update.body),
  };
}

export function useCreateTask() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (options: CreateTaskOptions) => {
      const result = await commands.createTask(options);
      if (result.status === "error")
        throw new Error(reportVaultError(result.error, "Creating task"));
      return result.data;
    },
    onMutate: () => {
      markOwnMutation();
    },
    onSuccess: (task) => {
      markOwnMutation();
      appendTaskToCache(task, client);
    },
  });
}

interface Snapshot<T> {
  list: T[] | undefined;
  entry: T | undefined;
}

export function useUpdateTask() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (update: TaskUpdate) => {
      const result = await commands.updateTask(update);
      if (result.status === "error")
        throw new Error(reportVaultError(result.error, "Updating task"));
      return result.data;
    },
    onMutate: async (update): Promise<Snapshot<Task>> => {
      markOwnMutation();
      // An older answer arriving after the optimistic change must not overwrite it.
      await Promise.all([
        client.cancelQueries({ queryKey: vaultKeys.tasks(), exact: true }),
        client.cancelQueries({ queryKey: vaultKeys.task(update.id), exact: true }),
      ]);
      const snapshot = {
        list: client.getQueryData<Task[]>(vaultKeys.tasks()),
        entry: client.getQueryData<Task>(vaultKeys.task(update.id)),
      };
      if (snapshot.entry) replaceTaskInCache(applyTaskUpdate(snapshot.entry, update), client);
      return snapshot;
    },
    onSuccess: (task) => {
      markOwnMutation();
      replaceTaskInCache(task, client);
    },
    onError: (_error, update, snapshot) => {
      if (!snapshot) return;
      if (snapshot.list) client.setQueryData(vaultKeys.tasks(), snapshot.list);
      if (snapshot.entry) client.setQueryData(vaultKeys.task(update.id), snapshot.entry);
    },
  });
}

export function useDeleteTask() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (id: string) => {
      const result = await commands.deleteTask(id, true);
      if (result.status === "error")
        throw new Error(reportVaultError(result.error, "Deleting task"));
    },
    onMutate: async (id) => {
      markOwnMutation();
      await client.cancelQueries({ queryKey: vaultKeys.tasks(), exact: true });
      const list = client.getQueryData<Task[]>(vaultKeys.tasks());
      removeTaskFromCache(id, client);
      return { list };
    },
    onSuccess: () => {
      markOwnMutation();
    },
    onError: (_error, _id, snapshot) => {
      if (snapshot?.list) client.setQueryData(vaultKeys.tasks(), snapshot.list);
    },
  });
}

export function useUpdateProject() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: async (update: ProjectUpdate) => {
      const result = await commands.updateProject(update);
      if (result.status === "error")
        throw new Error(reportVaultError(result.error, "Updating project"));
      return result.data;
    },
    onMutate: async (update): Promise<Snapshot<Project>> => {
      markOwnMutation();
      await Promise.all([
        client.cancelQueries({ queryKey: vaultKeys.projects(), exact: true }),
        client.cancelQueries({ queryKey: vaultKeys.project(update.id), exact: true }),
      ]);
      const snapshot = {
        list: client.getQueryData<Project[]>(vaultKeys.projects()),
        entry: client.getQueryData<Project>(vaultKeys.project(update.id)),
      };
      if (snapshot.entry) replaceProjectInCache(applyProjectUpdate(snapshot.entry, update), client);
      return snapshot;
    },
    onSuccess: (project) => {
      markOwnMutation();
      replaceProjectInCache(project, client);
    },
    onError: (_error, update, snapshot) => {
      if (!snapshot) return;
      if (snapshot.list) client.setQueryData(vaultKeys.projects(), snapshot.list);
      if (snapshot.entry) client.setQueryData(vaultKeys.project(update.id), snapshot.entry);
    },
  });
}
