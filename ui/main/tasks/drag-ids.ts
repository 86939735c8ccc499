/**
 * Names of task lists (container ids), of the rows in them (drag ids) and of the items of a
 * mixed list (item keys). Container ids and entity ids may hold hyphens, so a drag id is read
 * back against the container it belongs to, never by splitting it on "-".
 */

export const INBOX_CONTAINER = "inbox";
export const TODAY_SECTION_IDS = [
  "scheduled-today",
  "overdue-due-today",
  "became-available-today",
] as const;
export type TodaySectionId = (typeof TODAY_SECTION_IDS)[number];

const PROJECT_VIEW_PREFIX = "project-";
const LOOSE_PREFIX = "__loose-tasks-";
const LOOSE_SUFFIX = "__";
const HEADING_KEY_PREFIX = "heading:";

/** The list of the Project view: "project-" and the project id. */
export const projectViewContainer = (projectId: string) => PROJECT_VIEW_PREFIX + projectId;

/** The loose tasks of an area view ("orphan" for the No Area view). */
export const looseTasksContainer = (ownerId: string) => LOOSE_PREFIX + ownerId + LOOSE_SUFFIX;

export const isLooseTasksContainer = (containerId: string) => containerId.startsWith(LOOSE_PREFIX);

export type ContainerKind =
  | { kind: "inbox" }
  | { kind: "today-section"; sectionId: TodaySectionId }
  | { kind: "loose-tasks"; ownerId: string }
  | { kind: "project-view"; projectId: string }
  /** A project's group in an area view: the container id is the project id itself. */
  | { kind: "project-group"; projectId: string };

/**
 * What a container id names, by its known forms. A project group's id is a bare project id, so
 * it is what is left when no other form matches; "project-" is recognised only as the Project
 * view's prefix, which a bare id never carries in this vault (ids are derived from file paths).
 */
export function parseContainerId(containerId: string): ContainerKind {
  if (containerId === INBOX_CONTAINER) return { kind: "inbox" };
  const section = TODAY_SECTION_IDS.find((id) => id === containerId);
  if (section) return { kind: "today-section", sectionId: section };
  if (isLooseTasksContainer(containerId) && containerId.endsWith(LOOSE_SUFFIX)) {
    const ownerId = containerId.slice(LOOSE_PREFIX.length, -LOOSE_SUFFIX.length);
    if (ownerId !== "") return { kind: "loose-tasks", ownerId };
  }
  if (
    containerId.startsWith(PROJECT_VIEW_PREFIX) &&
    containerId.length > PROJECT_VIEW_PREFIX.length
  )
    return { kind: "project-view", projectId: containerId.slice(PROJECT_VIEW_PREFIX.length) };
  return { kind: "project-group", projectId: containerId };
}

// Item keys of a mixed list: a task's id, or "heading:" and the heading id.

export const headingKey = (headingId: string) => HEADING_KEY_PREFIX + headingId;
export const isHeadingKey = (key: string) => key.startsWith(HEADING_KEY_PREFIX);
/** The heading id of a heading key, or null for a task id. */
export const headingIdOfKey = (key: string) =>
  isHeadingKey(key) ? key.slice(HEADING_KEY_PREFIX.length) : null;

// Drag ids and drag data of rows and drop targets.

export const taskDragId = (containerId: string, taskId: string) => `task-${containerId}-${taskId}`;
export const headingDragId = (containerId: string, headingId: string) =>
  `heading-${containerId}-${headingId}`;
export const emptySectionDropId = (sectionId: string) => `empty-section-${sectionId}`;
export const emptyProjectDropId = (projectId: string) => `empty-project-${projectId}`;

export interface TaskDragData {
  type: "task";
  taskId: string;
  /** The container id of the row's list, whatever kind of list it is. */
  projectId: string;
}

export interface HeadingDragData {
  type: "heading";
  headingId: string;
  containerId: string;
}

export interface EmptyTargetDragData {
  type: "empty-project";
  /** The container id of the empty list. */
  projectId: string;
}

export type ListDragData = TaskDragData | HeadingDragData | EmptyTargetDragData;

/** The drag data of a list element, or null for anything else (a sidebar item, no data). */
export function asListDragData(data: unknown): ListDragData | null {
  if (typeof data !== "object" || data === null) return null;
  const record = data as Record<string, unknown>;
  const text = (key: string) => typeof record[key] === "string";
  if (record.type === "task" && text("taskId") && text("projectId")) return data as TaskDragData;
  if (record.type === "heading" && text("headingId") && text("containerId"))
    return data as HeadingDragData;
  if (record.type === "empty-project" && text("projectId")) return data as EmptyTargetDragData;
  return null;
}

export type ParsedItemDragId = { type: "task"; taskId: string } | { type: "heading"; key: string };

/**
 * Reads a row's drag id against its container: "task-" + container + "-" gives a task id,
 * "heading-" + container + "-" a heading key; anything else (another container's row, a drop
 * target) gives null.
 */
export function parseItemDragId(dragId: string, containerId: string): ParsedItemDragId | null {
  const taskPrefix = `task-${containerId}-`;
  if (dragId.startsWith(taskPrefix) && dragId.length > taskPrefix.length)
    return { type: "task", taskId: dragId.slice(taskPrefix.length) };
  const headingPrefix = `heading-${containerId}-`;
  if (dragId.startsWith(headingPrefix) && dragId.length > headingPrefix.length)
    return { type: "heading", key: headingKey(dragId.slice(headingPrefix.length)) };
  return null;
}

/** The item key a row's drag id names within its container, or null. */
export function itemKeyOfDragId(dragId: string, containerId: string): string | null {
  const parsed = parseItemDragId(dragId, containerId);
  if (!parsed) return null;
  return parsed.type === "task" ? parsed.taskId : parsed.key;
}
