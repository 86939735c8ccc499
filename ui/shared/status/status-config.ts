import type { ProjectStatus, TaskStatus } from "../bindings";

export interface StatusDisplay {
  label: string;
  color: string;
}

export const taskStatusConfig: Readonly<Record<TaskStatus, StatusDisplay>> = {
  inbox: { label: "Inbox", color: "bg-status-inbox/15 text-status-inbox" },
  icebox: { label: "Icebox", color: "bg-status-icebox/15 text-status-icebox" },
  ready: { label: "Ready", color: "bg-status-ready/15 text-status-ready" },
  "in-progress": {
    label: "In Progress",
    color: "bg-status-in-progress/15 text-status-in-progress",
  },
  blocked: { label: "Blocked", color: "bg-status-blocked/15 text-status-blocked" },
  dropped: { label: "Dropped", color: "bg-status-dropped/15 text-status-dropped" },
  done: { label: "Done", color: "bg-status-done/15 text-status-done" },
};

export const projectStatusConfig: Readonly<Record<ProjectStatus, StatusDisplay>> = {
  planning: { label: "Planning", color: "bg-status-planning/15 text-status-planning" },
  ready: { label: "Ready", color: "bg-status-ready/15 text-status-ready" },
  "in-progress": { label: "Active", color: "bg-status-in-progress/15 text-status-in-progress" },
  blocked: { label: "Blocked", color: "bg-status-blocked/15 text-status-blocked" },
  paused: { label: "Paused", color: "bg-status-paused/15 text-status-paused" },
  done: { label: "Done", color: "bg-status-done/15 text-status-done" },
};

export const primaryTaskStatuses: readonly TaskStatus[] = [
  "inbox",
  "ready",
  "in-progress",
  "blocked",
  "done",
];
export const secondaryTaskStatuses: readonly TaskStatus[] = ["icebox", "dropped"];
export const primaryProjectStatuses: readonly ProjectStatus[] = [
  "planning",
  "ready",
  "in-progress",
  "blocked",
];
export const secondaryProjectStatuses: readonly ProjectStatus[] = ["paused", "done"];

export const taskStatusSet: ReadonlySet<string> = new Set(Object.keys(taskStatusConfig));

export function isTaskStatus(value: unknown): value is TaskStatus {
  return typeof value === "string" && taskStatusSet.has(value);
}

/** Display entry of a task status, or undefined for a text that is no status. */
export function taskStatusDisplay(status: string): StatusDisplay | undefined {
  return Object.hasOwn(taskStatusConfig, status)
    ? taskStatusConfig[status as TaskStatus]
    : undefined;
}

export function projectStatusDisplay(status: string): StatusDisplay | undefined {
  return Object.hasOwn(projectStatusConfig, status)
    ? projectStatusConfig[status as ProjectStatus]
    : undefined;
}

/** Finished tasks are done or dropped. */
export function isFinishedStatus(status: TaskStatus): boolean {
  return status === "done" || status === "dropped";
}

/** The status a checkbox toggle sets: ready for a done task, done for any other. */
export function toggledStatus(status: TaskStatus): TaskStatus {
  return status === "done" ? "ready" : "done";
}

// Board tables.
export const boardColumnStatuses: readonly TaskStatus[] = [
  "inbox",
  "icebox",
  "ready",
  "in-progress",
  "blocked",
  "done",
  "dropped",
];
export const initiallyExpandedStatuses: readonly TaskStatus[] = ["ready", "in-progress", "blocked"];
export const swimlaneColumnStatuses: readonly TaskStatus[] = boardColumnStatuses.filter(
  (s) => !isFinishedStatus(s),
);
export const swimlaneInitiallyCollapsedStatuses: readonly TaskStatus[] = ["inbox", "icebox"];
