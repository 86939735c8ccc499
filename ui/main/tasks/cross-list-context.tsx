/**
 * The drag context that lets a view with several task lists move tasks between them: one dnd-kit
 * context around the view's lists, and the shared state every list inside reads (the preview,
 * the last dropped task, the list a task hovers). Outside it the state reads as none.
 */
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  closestCenter,
  defaultDropAnimationSideEffects,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
  type DropAnimation,
} from "@dnd-kit/core";
import { createContext, useCallback, useContext, useMemo, useState, type ReactNode } from "react";
import type { Task } from "../../shared/bindings";
import type { TodayHeading } from "../stores/display-order-store";
import {
  dropOutcome,
  hoverForDragOver,
  sameHover,
  type CanDropInContainer,
  type CrossContainerHover,
} from "./cross-list-logic";
import { asListDragData } from "./drag-ids";
import { HeadingDragPreview, TaskDragPreview } from "./drag-previews";
import { dragAccessibility } from "./drag-announcements";
import { DragUnderwayProvider } from "./lazy-sortable";

export type DragPreview =
  | { type: "task"; taskId: string; task: Task; sourceContainerId: string }
  | { type: "heading"; headingId: string; heading: TodayHeading; containerId: string };

export interface CrossListDragState {
  dragPreview: DragPreview | null;
  lastDroppedTaskId: string | null;
  clearLastDroppedTaskId: () => void;
  crossContainerHover: CrossContainerHover | null;
  clearCrossContainerHover: () => void;
}

const outside: CrossListDragState = {
  dragPreview: null,
  lastDroppedTaskId: null,
  clearLastDroppedTaskId: () => {},
  crossContainerHover: null,
  clearCrossContainerHover: () => {},
};

const CrossListContext = createContext<CrossListDragState>(outside);

export const useCrossListDrag = () => useContext(CrossListContext);

/** Drags start after 8 pixels, so that a click still selects. */
export const DRAG_ACTIVATION = { activationConstraint: { distance: 8 } };

/** On a drop the preview flies back while the row it left is dimmed. */
export const dropAnimation: DropAnimation = {
  sideEffects: defaultDropAnimationSideEffects({ styles: { active: { opacity: "0.5" } } }),
};

export interface CrossListDragContextProps {
  tasksByProject: Readonly<Record<string, readonly Task[]>>;
  onTaskMove: (
    taskId: string,
    sourceContainerId: string,
    targetContainerId: string,
    insertBeforeId: string | null,
  ) => void;
  onTasksReorder: (containerId: string, tasks: Task[]) => void;
  onItemsReorder?: (containerId: string, activeDragId: string, overDragId: string) => void;
  getTaskById: (taskId: string) => Task | undefined;
  getHeadingById?: (headingId: string) => TodayHeading | undefined;
  canDropInContainer?: CanDropInContainer;
  children: ReactNode;
}

export function CrossListDragContext({
  tasksByProject,
  onTaskMove,
  onTasksReorder,
  onItemsReorder,
  getTaskById,
  getHeadingById,
  canDropInContainer,
  children,
}: CrossListDragContextProps) {
  const sensors = useSensors(useSensor(PointerSensor, DRAG_ACTIVATION));
  const [dragPreview, setDragPreview] = useState<DragPreview | null>(null);
  const [lastDroppedTaskId, setLastDroppedTaskId] = useState<string | null>(null);
  const [crossContainerHover, setHover] = useState<CrossContainerHover | null>(null);

  const clearLastDroppedTaskId = useCallback(() => setLastDroppedTaskId(null), []);
  const clearCrossContainerHover = useCallback(() => setHover(null), []);

  const onDragStart = ({ active }: DragStartEvent) => {
    // A move whose target never showed the task leaves nothing behind for the next drag.
    setHover(null);
    const data = asListDragData(active.data.current);
    if (data?.type === "task") {
      const task = getTaskById(data.taskId);
      setDragPreview(
        task
          ? { type: "task", taskId: data.taskId, task, sourceContainerId: data.projectId }
          : null,
      );
    } else if (data?.type === "heading" && getHeadingById) {
      const heading = getHeadingById(data.headingId);
      setDragPreview(
        heading
          ? { type: "heading", headingId: data.headingId, heading, containerId: data.containerId }
          : null,
      );
    }
  };

  const onDragOver = ({ active, over }: DragOverEvent) => {
    if (asListDragData(active.data.current)?.type !== "task") return;
    const next = hoverForDragOver(active.data.current, over?.data.current, canDropInContainer);
    setHover((current) => (sameHover(current, next) ? current : next));
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const {
      outcome,
      lastDroppedTaskId: dropped,
      clearHover,
    } = dropOutcome({
      active: { id: String(active.id), data: active.data.current },
      over: over ? { id: String(over.id), data: over.data.current } : null,
      tasksByProject,
      hasItemsReorder: onItemsReorder !== undefined,
    });
    switch (outcome.type) {
      case "move":
        onTaskMove(
          outcome.taskId,
          outcome.sourceContainerId,
          outcome.targetContainerId,
          outcome.insertBeforeId,
        );
        break;
      case "items-reorder":
        onItemsReorder?.(outcome.containerId, outcome.activeDragId, outcome.overDragId);
        break;
      case "tasks-reorder":
        onTasksReorder(outcome.containerId, outcome.tasks);
        break;
    }
    if (dropped !== null) setLastDroppedTaskId(dropped);
    if (clearHover) setHover(null);
    setDragPreview(null);
  };

  const onDragCancel = () => {
    setDragPreview(null);
    setHover(null);
  };

  const state = useMemo(
    () => ({
      dragPreview,
      lastDroppedTaskId,
      clearLastDroppedTaskId,
      crossContainerHover,
      clearCrossContainerHover,
    }),
    [
      dragPreview,
      lastDroppedTaskId,
      clearLastDroppedTaskId,
      crossContainerHover,
      clearCrossContainerHover,
    ],
  );

  return (
    <DndContext
      accessibility={dragAccessibility}
      sensors={sensors}
      collisionDetection={closestCenter}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={onDragCancel}
    >
      <CrossListContext.Provider value={state}>
        <DragUnderwayProvider>{children}</DragUnderwayProvider>
      </CrossListContext.Provider>
      <DragOverlay dropAnimation={crossContainerHover ? null : dropAnimation}>
        {dragPreview?.type === "task" ? (
          <TaskDragPreview task={dragPreview.task} />
        ) : dragPreview?.type === "heading" ? (
          <HeadingDragPreview heading={dragPreview.heading} />
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}
