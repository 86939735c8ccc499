import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import type { Area, Project, Task } from "../../shared/bindings";
import { areasQuery, useAreas } from "./areas";
import { projectsQuery, useProjects } from "./projects";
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

/**
 * Lookups over the lists. Membership is by substring of the title, case-sensitive: a reference
 * holds the title as a wikilink.
 */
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
