import { useQuery } from "@tanstack/react-query";
import { createContext, createElement, useContext, useMemo, type ReactNode } from "react";
import type { Area, Project, Task } from "../../shared/bindings";
import { areasQuery, useAreas } from "./areas";
import { projectsQuery, useProjects } from "./projects";
import { referenceTitle } from "./references";
import { tasksQuery, useTasks } from "./tasks";

const NO_TASKS: Task[] = [];
const NO_PROJECTS: Project[] = [];
const NO_AREAS: Area[] = [];

/** The three vault lists together; an empty list while one is not cached yet. */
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

/**
 * The three vault lists as the cache holds them, following its changes but never fetching:
 * for surfaces that show what is loaded and must not call the native side themselves.
 */
export function useCachedVaultData() {
  const tasks = useQuery({ ...tasksQuery(), enabled: false });
  const projects = useQuery({ ...projectsQuery(), enabled: false });
  const areas = useQuery({ ...areasQuery(), enabled: false });
  return {
    tasks: tasks.data ?? NO_TASKS,
    projects: projects.data ?? NO_PROJECTS,
    areas: areas.data ?? NO_AREAS,
  };
}

const isFinished = (task: Task) => task.status === "done" || task.status === "dropped";
const hasText = (value: string | null) => value !== null && value !== "";

/** The entities grouped by the title their reference names, in list order. */
function groupByReference<T>(
  entities: readonly T[],
  referenceOf: (entity: T) => string | null,
): Map<string, T[]> {
  const groups = new Map<string, T[]>();
  for (const entity of entities) {
    const reference = referenceOf(entity);
    if (!reference) continue;
    const title = referenceTitle(reference);
    const group = groups.get(title);
    if (group) group.push(entity);
    else groups.set(title, [entity]);
  }
  return groups;
}

/** A value computed on first use and kept with the lookups, that is, until the lists change. */
function once<T>(compute: () => T): () => T {
  let value: { result: T } | undefined;
  return () => (value ??= { result: compute() }).result;
}

export interface TaskCounts {
  taskCount: number;
  completedTaskCount: number;
}

const NO_COUNTS: TaskCounts = { taskCount: 0, completedTaskCount: 0 };

/**
 * Lookups over the lists. A task belongs to the project, and a project or a loose task to the
 * area, that its reference names (`referenceTitle`). The groupings are built once, on first
 * use, so that asking for every project's tasks or completion costs one pass over the lists.
 * The lists given back are shared: callers must not change them.
 */
export function createEntityLookups(
  tasks: readonly Task[],
  projects: readonly Project[],
  areas: readonly Area[],
) {
  // Made on first use like the groupings: at start-up the tasks' arrival renders the first rows,
  // which ask for no task by its id.
  const tasksById = once(() => new Map(tasks.map((task) => [task.id, task])));
  const projectsById = new Map(projects.map((project) => [project.id, project]));
  const areasById = new Map(areas.map((area) => [area.id, area]));

  const tasksByProjectTitle = once(() => groupByReference(tasks, (task) => task.project));
  const projectsByAreaTitle = once(() => groupByReference(projects, (project) => project.area));
  const looseTasksByAreaTitle = once(() =>
    groupByReference(
      tasks.filter((task) => !hasText(task.project)),
      (task) => task.area,
    ),
  );
  const countsByTitle = once(() => {
    const counts = new Map<string, TaskCounts>();
    for (const [title, members] of tasksByProjectTitle())
      counts.set(title, {
        taskCount: members.length,
        completedTaskCount: members.filter(isFinished).length,
      });
    return counts;
  });
  const orphanProjects = once(() => projects.filter((project) => !hasText(project.area)));
  const orphanTasks = once(() =>
    tasks.filter((task) => !hasText(task.project) && !hasText(task.area)),
  );

  const member = <T>(groups: Map<string, T[]>, title: string | undefined): T[] =>
    (title !== undefined && groups.get(title)) || [];

  const getTaskCounts = (projectId: string): TaskCounts => {
    const title = projectsById.get(projectId)?.title;
    return (title !== undefined && countsByTitle().get(title)) || NO_COUNTS;
  };

  return {
    getTaskById: (id: string) => tasksById().get(id),
    getProjectById: (id: string) => projectsById.get(id),
    getAreaById: (id: string) => areasById.get(id),
    getProjectsByAreaId: (areaId: string): Project[] =>
      member(projectsByAreaTitle(), areasById.get(areaId)?.title),
    getOrphanProjects: orphanProjects,
    getTasksByProjectId: (projectId: string): Task[] =>
      member(tasksByProjectTitle(), projectsById.get(projectId)?.title),
    getAreaDirectTasks: (areaId: string): Task[] =>
      member(looseTasksByAreaTitle(), areasById.get(areaId)?.title),
    getOrphanTasks: orphanTasks,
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

const SharedLookups = createContext<EntityLookups | null>(null);

/**
 * Makes one set of lookups for everything inside, made again only when one of the cached lists
 * changes: a view that mounts, or a sidebar that renders again, reuses its groupings.
 */
export function EntityLookupsProvider({ children }: { children: ReactNode }) {
  const { tasks, projects, areas } = useVaultData();
  const lookups = useMemo(
    () => createEntityLookups(tasks, projects, areas),
    [tasks, projects, areas],
  );
  return createElement(SharedLookups.Provider, { value: lookups }, children);
}

/**
 * The lookups over the cached lists: the shared ones of the `EntityLookupsProvider` around,
 * else (a part rendered alone) its own, made again only when one of the lists changes.
 */
export function useEntityLookups(): EntityLookups {
  const shared = useContext(SharedLookups);
  const { tasks, projects, areas } = useVaultData();
  return useMemo(
    () => shared ?? createEntityLookups(tasks, projects, areas),
    [shared, tasks, projects, areas],
  );
}
