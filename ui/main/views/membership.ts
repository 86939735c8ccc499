/**
 * Which tasks and projects each view shows, as pure functions of the cached lists (through
 * their lookups) and of the day. A task or project belongs where its reference names the title
 * (`referenceTitle`): a task of "[[Website]]" is no task of a project titled "Web".
 */
import { endOfWeek, isValid, isWithinInterval, parseISO, startOfWeek } from "date-fns";
import type { Area, Project, ProjectStatus, Task, TaskStatus } from "../../shared/bindings";
import {
  calendarDay,
  isPastDate,
  isTodayDate,
  localCalendarDay,
  parseDateValue,
} from "../../shared/dates/dates";
import { isFinishedStatus } from "../../shared/status/status-config";
import type { EntityLookups } from "../data/lookups";
import { findReferenced } from "../data/references";
import type { TaskContext } from "../tasks/calendar/calendar-week-grid";
import type { TodaySectionId } from "../tasks/drag-ids";

/** Description and body, each when not empty, a blank line between them. */
export function entityNotes(entity: { description: string | null; body: string }): string {
  return [entity.description ?? "", entity.body].filter((part) => part !== "").join("\n\n");
}

export interface ProjectsWithTasks {
  projects: Project[];
  /** Each project's tasks, of every status, in the order of the cached list. */
  tasksByProject: Record<string, Task[]>;
  /** The tasks without a project that belong here, in the order of the cached list. */
  looseTasks: Task[];
}

function withTasks(lookups: EntityLookups, projects: Project[], looseTasks: Task[]) {
  const tasksByProject: Record<string, Task[]> = {};
  for (const project of projects)
    tasksByProject[project.id] = lookups.getTasksByProjectId(project.id);
  return { projects, tasksByProject, looseTasks };
}

/** The No Area view: projects without an area, and tasks with neither project nor area. */
export function noAreaContents(lookups: EntityLookups): ProjectsWithTasks {
  return withTasks(lookups, lookups.getOrphanProjects(), lookups.getOrphanTasks());
}

const ACTIVE_PROJECT_STATUSES: ReadonlySet<ProjectStatus> = new Set([
  "in-progress",
  "ready",
  "planning",
  "blocked",
]);

/** A project without a status counts as planning, and so as active. */
export const isActiveProject = (project: Project) =>
  ACTIVE_PROJECT_STATUSES.has(project.status ?? "planning");

export interface AreaContents extends ProjectsWithTasks {
  area: Area;
  activeProjects: Project[];
  notes: string;
}

/** An area's view: its projects (every status), the active ones, its loose tasks, its notes. */
export function areaContents(lookups: EntityLookups, areaId: string): AreaContents | null {
  const area = lookups.getAreaById(areaId);
  if (!area) return null;
  const projects = lookups.getProjectsByAreaId(areaId);
  return {
    ...withTasks(lookups, projects, lookups.getAreaDirectTasks(areaId)),
    area,
    activeProjects: projects.filter(isActiveProject),
    notes: entityNotes(area),
  };
}

/** The Inbox: every task with status inbox, whatever its project, area or dates. */
export const inboxTasks = (tasks: readonly Task[]) =>
  tasks.filter((task) => task.status === "inbox");

// Today.

/**
 * The three sections of the Today view on the day `today` ("yyyy-MM-dd"): each open task lands
 * in the first section whose test it passes, in the order of the cached list.
 */
export function todaySections(
  tasks: readonly Task[],
  today: string,
): Record<TodaySectionId, Task[]> {
  const now = parseDateValue(today);
  const todayNumber = localCalendarDay(now);
  // Many tasks share a date: each distinct text is compared with the day once, a calendar date
  // by its day's number (thousands of them through date-fns cost a first render 15-20 ms).
  const dueBy = new Map<string, boolean>();
  const availableFrom = new Map<string, boolean>();
  const memo = (known: Map<string, boolean>, text: string, test: (text: string) => boolean) => {
    let answer = known.get(text);
    if (answer === undefined) known.set(text, (answer = test(text)));
    return answer;
  };
  const isDue = (text: string) => {
    const day = calendarDay(text);
    return day === null ? isPastDate(text, now) || isTodayDate(text, now) : day <= todayNumber;
  };
  const isAvailable = (text: string) => {
    const day = calendarDay(text);
    return day === null ? isTodayDate(text, now) : day === todayNumber;
  };
  const sections: Record<TodaySectionId, Task[]> = {
    "scheduled-today": [],
    "overdue-due-today": [],
    "became-available-today": [],
  };
  for (const task of tasks) {
    if (isFinishedStatus(task.status)) continue;
    if (task.scheduled === today) sections["scheduled-today"].push(task);
    else if (task.due && memo(dueBy, task.due, isDue)) sections["overdue-due-today"].push(task);
    else if (task.deferUntil && memo(availableFrom, task.deferUntil, isAvailable))
      sections["became-available-today"].push(task);
  }
  return sections;
}

/**
 * The name a Today row shows: the project its project reference names, or, without a project
 * reference, the area its area reference names.
 */
export function todayContextName(
  task: Task,
  projects: readonly Project[],
  areas: readonly Area[],
): string | null {
  if (task.project) return findReferenced(projects, task.project)?.title ?? null;
  return findReferenced(areas, task.area)?.title ?? null;
}

// This Week.

export interface Week {
  start: Date;
  end: Date;
}

/** Monday 00:00 to Sunday 23:59:59.999, local time, of the week that holds `now`. */
export function weekOf(now: Date): Week {
  return {
    start: startOfWeek(now, { weekStartsOn: 1 }),
    end: endOfWeek(now, { weekStartsOn: 1 }),
  };
}

/** An ISO 8601 date ("yyyy-MM-dd" is local midnight) or date-time within the week. */
export function isInWeek(text: string | null, week: Week): boolean {
  if (!text) return false;
  const date = parseISO(text);
  return isValid(date) && isWithinInterval(date, week);
}

/** The tasks scheduled or due in the week of `now`, whatever their status, in list order. */
export function weekTasks(tasks: readonly Task[], now: Date): Task[] {
  const week = weekOf(now);
  return tasks.filter((task) => isInWeek(task.scheduled, week) || isInWeek(task.due, week));
}

/** Tasks by status: statuses in the order they first occur, tasks in the given order. */
export function groupByStatus(tasks: readonly Task[]): Partial<Record<TaskStatus, Task[]>> {
  const groups: Partial<Record<TaskStatus, Task[]>> = {};
  for (const task of tasks) (groups[task.status] ??= []).push(task);
  return groups;
}

/** The groups joined, in the order of their statuses in `groups`. */
export function joinStatusGroups(
  groups: Readonly<Partial<Record<TaskStatus, readonly Task[]>>>,
): Task[] {
  return Object.values(groups).flatMap((tasks) => [...(tasks ?? [])]);
}

/** The cached entity a reference names, if any. */
export const entityOfReference = findReferenced;

/**
 * The project and area a week-grid card names: the project the task's project reference names,
 * and the area of that project; the task's own area reference, when it names a cached area,
 * wins over the project's.
 */
export function weekTaskContext(
  task: Task,
  projects: readonly Project[],
  areas: readonly Area[],
): TaskContext {
  const context: TaskContext = {};
  const project = findReferenced(projects, task.project);
  if (project) {
    context.projectName = project.title;
    context.projectId = project.id;
  }
  const area = findReferenced(areas, task.area) ?? findReferenced(areas, project?.area);
  if (area) {
    context.areaName = area.title;
    context.areaId = area.id;
  }
  return context;
}
