/**
 * The boards as pure functions: which card stands in which column and lane, what the drag data
 * of each element is, how a drag over an element moves the preview, what a drop does, and how a
 * reordered lane goes back into the lane's full order. The board components turn the answers
 * into state and calls.
 */
import { arrayMove } from "@dnd-kit/sortable";
import { isValid } from "date-fns";
import type { Project, Task, TaskStatus } from "../../../shared/bindings";
import { parseDateValue } from "../../../shared/dates/dates";
import {
  boardColumnStatuses,
  isFinishedStatus,
  swimlaneColumnStatuses,
} from "../../../shared/status/status-config";
import type { TaskItemVariant } from "../task-item";

/** The lane of the tasks without a project. */
export const LOOSE_LANE_ID = "__loose-tasks__";

// Drag data of the board's elements; `type` decides the drop rule.

export interface KanbanCardData {
  type: "kanban-task";
  taskId: string;
  /** The status of the column the card is shown in. */
  status: TaskStatus;
  /** The lane the card is shown in; absent on the status board. */
  swimlaneId?: string;
}

export interface KanbanColumnData {
  type: "empty-column";
  status: TaskStatus;
}

export interface KanbanLaneData {
  type: "empty-swimlane";
  status: TaskStatus;
  swimlaneId: string;
}

export type KanbanDragData = KanbanCardData | KanbanColumnData | KanbanLaneData;

/** The drag data of a board element, or null for anything else. */
export function asKanbanDragData(data: unknown): KanbanDragData | null {
  if (typeof data !== "object" || data === null) return null;
  const record = data as Record<string, unknown>;
  const text = (key: string) => typeof record[key] === "string";
  if (record.type === "kanban-task" && text("taskId") && text("status"))
    return data as KanbanCardData;
  if (record.type === "empty-column" && text("status")) return data as KanbanColumnData;
  if (record.type === "empty-swimlane" && text("status") && text("swimlaneId"))
    return data as KanbanLaneData;
  return null;
}

// Element ids. Cards are told apart by their data, never by reading an id back.

export const columnDropId = (status: TaskStatus) => `column-${status}`;
export const laneDropId = (status: TaskStatus, laneId: string) => `swimlane-${status}-${laneId}`;
/**
 * A card of the swimlane board is named by its lane too, so that no two cards ever share an id
 * (dnd-kit would move both).
 */
export const swimlaneCardId = (laneId: string, taskId: string) => `${laneId}/${taskId}`;

// Building the boards.

export type TasksByStatus = Record<TaskStatus, Task[]>;

const emptyColumns = (statuses: readonly TaskStatus[]) =>
  Object.fromEntries(statuses.map((status) => [status, [] as Task[]])) as unknown as TasksByStatus;

/** The status board's columns: each task, in the given order, under its status; once each. */
export function buildStatusColumns(tasks: readonly Task[]): TasksByStatus {
  const columns = emptyColumns(boardColumnStatuses);
  const seen = new Set<string>();
  for (const task of tasks) {
    if (seen.has(task.id) || !columns[task.status]) continue;
    seen.add(task.id);
    columns[task.status].push(task);
  }
  return columns;
}

export interface Swimlane {
  /** The project's id, or `LOOSE_LANE_ID`. */
  id: string;
  project: Project | null;
  /** The lane's tasks of each column, in lane order. */
  cells: TasksByStatus;
}

export interface SwimlaneBoardModel {
  /** The loose lane (null without loose tasks), then one lane per project in the given order. */
  loose: Swimlane | null;
  projectLanes: Swimlane[];
  /** Every card of a column over all lanes: project lanes in order, then the loose lane. */
  perStatus: TasksByStatus;
  /** The lane each shown task stands in. */
  laneOfTask: ReadonlyMap<string, string>;
}

/**
 * The swimlane board. A task whose reference names several of the projects stands only in the
 * first of them, so that every card is shown once; finished tasks have no column.
 */
export function buildSwimlaneBoard(
  projects: readonly Project[],
  tasksByProject: Readonly<Record<string, readonly Task[]>>,
  looseTasks: readonly Task[] = [],
): SwimlaneBoardModel {
  const perStatus = emptyColumns(swimlaneColumnStatuses);
  const laneOfTask = new Map<string, string>();
  const lane = (id: string, project: Project | null, tasks: readonly Task[]): Swimlane => {
    const cells = emptyColumns(swimlaneColumnStatuses);
    for (const task of tasks) {
      if (laneOfTask.has(task.id) || !cells[task.status]) continue;
      laneOfTask.set(task.id, id);
      cells[task.status].push(task);
      perStatus[task.status].push(task);
    }
    return { id, project, cells };
  };
  const projectLanes = projects.map((project) =>
    lane(project.id, project, tasksByProject[project.id] ?? []),
  );
  const loose = lane(LOOSE_LANE_ID, null, looseTasks);
  const hasLoose = swimlaneColumnStatuses.some((status) => loose.cells[status].length > 0);
  return { loose: hasLoose ? loose : null, projectLanes, perStatus, laneOfTask };
}

// The card's look.

/** The moment a date text stands for: a calendar date is its local midnight; null for no date. */
export function dateMoment(text: string | null | undefined): Date | null {
  if (!text) return null;
  const date = parseDateValue(text);
  return isValid(date) ? date : null;
}

/** Finished, else deferred while the defer-until moment is to come, else overdue once due. */
export function boardCardVariant(task: Task, now: Date = new Date()): TaskItemVariant {
  if (isFinishedStatus(task.status)) return "done";
  const deferUntil = dateMoment(task.deferUntil);
  if (deferUntil && deferUntil.getTime() > now.getTime()) return "deferred";
  const due = dateMoment(task.due);
  if (due && due.getTime() <= now.getTime()) return "overdue";
  return "default";
}

// Dragging.

export interface KanbanDragPreview {
  taskId: string;
  task: Task;
  sourceStatus: TaskStatus;
  currentStatus: TaskStatus;
  sourceSwimlaneId: string | null;
  currentSwimlaneId: string | null;
  overTaskId: string | null;
}

/** The preview as a drag starts from a card, or null when it is no card or its task is gone. */
export function previewForDragStart(
  active: unknown,
  getTaskById: (id: string) => Task | undefined,
): KanbanDragPreview | null {
  const data = asKanbanDragData(active);
  if (data?.type !== "kanban-task") return null;
  const task = getTaskById(data.taskId);
  if (!task) return null;
  const lane = data.swimlaneId ?? null;
  return {
    taskId: data.taskId,
    task,
    sourceStatus: data.status,
    currentStatus: data.status,
    sourceSwimlaneId: lane,
    currentSwimlaneId: lane,
    overTaskId: null,
  };
}

/** Where an element under the drag points: its status, its lane (or the current one), its card. */
function targetOf(over: KanbanDragData, lane: string | null) {
  switch (over.type) {
    case "kanban-task":
      return { status: over.status, lane: over.swimlaneId ?? lane, taskId: over.taskId };
    case "empty-column":
      return { status: over.status, lane, taskId: null };
    case "empty-swimlane":
      return { status: over.status, lane: over.swimlaneId, taskId: null };
  }
}

/**
 * The preview while the drag is over `over`: the same object when nothing under the pointer
 * changes the status, the lane or the card under it.
 */
export function previewAfterDragOver(preview: KanbanDragPreview, over: unknown): KanbanDragPreview {
  const data = asKanbanDragData(over);
  if (!data) return preview;
  const target = targetOf(data, preview.currentSwimlaneId);
  if (
    target.status === preview.currentStatus &&
    target.lane === preview.currentSwimlaneId &&
    target.taskId === preview.overTaskId
  )
    return preview;
  return {
    ...preview,
    currentStatus: target.status,
    currentSwimlaneId: target.lane,
    overTaskId: target.taskId,
  };
}

export type KanbanDropAction =
  | { type: "lane-change"; taskId: string; swimlaneId: string }
  | { type: "status-change"; taskId: string; status: TaskStatus }
  /** `swimlaneId` is null on the status board; `tasks` are the reordered cards of the lane. */
  | { type: "reorder"; status: TaskStatus; swimlaneId: string | null; tasks: Task[] };

export interface KanbanDropInput {
  /** The dragged element's data and the data of the element under it (null: none). */
  active: unknown;
  over: unknown;
  /** Every card of each column, in column order. */
  perStatus: Readonly<Partial<Record<TaskStatus, readonly Task[]>>>;
  /** Swimlane board only: the lane a task is shown in. */
  laneOfTask?: ReadonlyMap<string, string>;
  taskExists: (taskId: string) => boolean;
}

/**
 * What a drop does, in order: a change of lane first, then of status; a status change is not
 * followed by a reorder (the card takes its place by the column's order). Otherwise a drop onto
 * another card of the same column (and lane) moves the card to that card's place.
 */
export function kanbanDropActions({
  active,
  over,
  perStatus,
  laneOfTask,
  taskExists,
}: KanbanDropInput): KanbanDropAction[] {
  const dragged = asKanbanDragData(active);
  const target = asKanbanDragData(over);
  if (dragged?.type !== "kanban-task" || !target || !taskExists(dragged.taskId)) return [];
  const sourceLane = dragged.swimlaneId ?? null;
  const { status, lane } = targetOf(target, sourceLane);
  const { taskId } = dragged;
  const actions: KanbanDropAction[] = [];
  if (lane !== null && lane !== sourceLane)
    actions.push({ type: "lane-change", taskId, swimlaneId: lane });
  if (status !== dragged.status) {
    actions.push({ type: "status-change", taskId, status });
    return actions;
  }
  if (target.type !== "kanban-task" || target.taskId === taskId || lane !== sourceLane)
    return actions;
  const column = perStatus[status] ?? [];
  const from = column.findIndex((task) => task.id === taskId);
  const to = column.findIndex((task) => task.id === target.taskId);
  if (from < 0 || to < 0) return actions;
  const moved = arrayMove([...column], from, to);
  const tasks =
    sourceLane === null ? moved : moved.filter((task) => laneOfTask?.get(task.id) === sourceLane);
  actions.push({ type: "reorder", status, swimlaneId: sourceLane, tasks });
  return actions;
}

/**
 * A lane's reordered cards of one status put back into the lane's full order, which holds tasks
 * of every status: each place of a reordered task takes the next reordered task, every other
 * task keeps its place, and reordered tasks the full order did not hold come last.
 */
export function mergeLaneOrder(full: readonly Task[], reordered: readonly Task[]): Task[] {
  const moved = new Set(reordered.map((task) => task.id));
  let next = 0;
  const merged = full.map((task) => (moved.has(task.id) ? reordered[next++] : task));
  return [...merged, ...reordered.slice(next)];
}
