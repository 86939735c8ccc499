/**
 * What a drag over several task lists means, as pure functions of the dragged element's data
 * and the data of the element under the pointer: which list it hovers, and what a drop does.
 * The drag context turns the answers into state and calls.
 */
import { arrayMove } from "@dnd-kit/sortable";
import type { Task } from "../../shared/bindings";
import { asListDragData, type ListDragData } from "./drag-ids";

export interface CrossContainerHover {
  targetContainerId: string;
  /** The task the gap opens above, or null for the end of the list. */
  insertBeforeId: string | null;
}

/** The list an element under the pointer belongs to: a heading's, an empty target's, a row's. */
export function containerOfTarget(data: ListDragData | null): string | null {
  if (!data) return null;
  return data.type === "heading" ? data.containerId : data.projectId;
}

export type CanDropInContainer = (sourceContainerId: string, targetContainerId: string) => boolean;

/**
 * The hover while a task is dragged over `over`: none over nothing, over its own list or over a
 * list that refuses it; else the target list with the task under the pointer (none over a
 * heading or an empty target).
 */
export function hoverForDragOver(
  active: unknown,
  over: unknown,
  canDropInContainer?: CanDropInContainer,
): CrossContainerHover | null {
  const dragged = asListDragData(active);
  if (dragged?.type !== "task") return null;
  const target = asListDragData(over);
  const targetContainerId = containerOfTarget(target);
  if (targetContainerId === null || targetContainerId === dragged.projectId) return null;
  if (canDropInContainer && !canDropInContainer(dragged.projectId, targetContainerId)) return null;
  return {
    targetContainerId,
    insertBeforeId: target?.type === "task" ? target.taskId : null,
  };
}

export const sameHover = (a: CrossContainerHover | null, b: CrossContainerHover | null) =>
  a === b ||
  (a !== null &&
    b !== null &&
    a.targetContainerId === b.targetContainerId &&
    a.insertBeforeId === b.insertBeforeId);

export type DropOutcome =
  | { type: "none" }
  | {
      type: "move";
      taskId: string;
      sourceContainerId: string;
      targetContainerId: string;
      insertBeforeId: string | null;
    }
  | { type: "items-reorder"; containerId: string; activeDragId: string; overDragId: string }
  | { type: "tasks-reorder"; containerId: string; tasks: Task[] };

export interface DropInput {
  active: { id: string; data: unknown };
  /** The element under the pointer at the drop, or null outside every target. */
  over: { id: string; data: unknown } | null;
  tasksByProject: Readonly<Record<string, readonly Task[]>>;
  /** Given when the view reorders by drag ids (mixed lists); tasks are then not reordered here. */
  hasItemsReorder: boolean;
}

export interface DropResult {
  outcome: DropOutcome;
  /** The task to select in the list that shows it, or null. */
  lastDroppedTaskId: string | null;
  /** Whether the hover ends now; after a move it stays until the target list shows the task. */
  clearHover: boolean;
}

const nothing = (clearHover: boolean): DropResult => ({
  outcome: { type: "none" },
  lastDroppedTaskId: null,
  clearHover,
});

export function dropOutcome({
  active,
  over,
  tasksByProject,
  hasItemsReorder,
}: DropInput): DropResult {
  const dragged = asListDragData(active.data);
  if (!dragged || dragged.type === "empty-project") return nothing(true);
  const target = over ? asListDragData(over.data) : null;

  if (dragged.type === "heading") {
    const container = containerOfTarget(target) ?? dragged.containerId;
    if (over && container === dragged.containerId && over.id !== active.id && hasItemsReorder) {
      return {
        outcome: {
          type: "items-reorder",
          containerId: container,
          activeDragId: active.id,
          overDragId: over.id,
        },
        lastDroppedTaskId: null,
        clearHover: true,
      };
    }
    return nothing(true);
  }

  // A task outside any target: only the preview goes.
  if (!over) return nothing(false);
  const source = dragged.projectId;
  const container = containerOfTarget(target) ?? source;

  if (container !== source) {
    return {
      outcome: {
        type: "move",
        taskId: dragged.taskId,
        sourceContainerId: source,
        targetContainerId: container,
        insertBeforeId: target?.type === "task" ? target.taskId : null,
      },
      lastDroppedTaskId: dragged.taskId,
      clearHover: false,
    };
  }

  if (over.id === active.id) return nothing(true);
  if (hasItemsReorder) {
    return {
      outcome: {
        type: "items-reorder",
        containerId: source,
        activeDragId: active.id,
        overDragId: over.id,
      },
      lastDroppedTaskId: dragged.taskId,
      clearHover: true,
    };
  }
  if (target?.type !== "task") return nothing(true);
  const tasks = tasksByProject[source] ?? [];
  const from = tasks.findIndex((task) => task.id === dragged.taskId);
  const to = tasks.findIndex((task) => task.id === target.taskId);
  if (from < 0 || to < 0) return nothing(true);
  return {
    outcome: { type: "tasks-reorder", containerId: source, tasks: arrayMove([...tasks], from, to) },
    lastDroppedTaskId: dragged.taskId,
    clearHover: true,
  };
}
