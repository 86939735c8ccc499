import {
  PointerSensor,
  useSensor,
  useSensors,
  type CollisionDetection,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { useState } from "react";
import type { Task } from "../../../shared/bindings";
import { DRAG_ACTIVATION, dropAnimation } from "../cross-list-context";
import { calendarDrop, dayUnderDrag, parseCalendarCardId, type DayKey } from "./calendar-logic";
import type { DayTaskOrder } from "./use-day-task-order";

export interface CalendarDragState {
  taskId: string;
  task: Task;
  sourceDate: DayKey;
  /** The day under the pointer, or null. */
  currentOverDate: DayKey | null;
}

/** Whether the cards of a day take drops now: during a drag, on its own day and the one under it. */
export const cardDropsOn = (drag: CalendarDragState | null, day: DayKey) =>
  drag !== null && (drag.sourceDate === day || drag.currentOverDate === day);

/**
 * The droppables under the pointer, the one whose corners lie nearest to it on average first:
 * over a card inside a day cell, the card.
 */
export const pointerNearestCorners: CollisionDetection = ({
  droppableContainers,
  droppableRects,
  pointerCoordinates,
}) => {
  if (!pointerCoordinates) return [];
  const { x, y } = pointerCoordinates;
  const hits = [];
  for (const container of droppableContainers) {
    const rect = droppableRects.get(container.id);
    if (!rect || x < rect.left || x > rect.right || y < rect.top || y > rect.bottom) continue;
    const corners: [number, number][] = [
      [rect.left, rect.top],
      [rect.right, rect.top],
      [rect.left, rect.bottom],
      [rect.right, rect.bottom],
    ];
    const value = corners.reduce((sum, [cx, cy]) => sum + Math.hypot(cx - x, cy - y), 0) / 4;
    hits.push({ id: container.id, data: { droppableContainer: container, value } });
  }
  return hits.sort((a, b) => a.data.value - b.data.value);
};

/** The drag handling both calendar grids share. */
export function useCalendarDnd({
  getTaskById,
  dayOrder,
  onTaskScheduleChange,
}: {
  getTaskById: (id: string) => Task | undefined;
  dayOrder: DayTaskOrder;
  /** May resolve with whether the vault took the change: false puts the card back. */
  onTaskScheduleChange: (taskId: string, day: DayKey) => Promise<boolean> | void;
}) {
  const sensors = useSensors(useSensor(PointerSensor, DRAG_ACTIVATION));
  const [dragState, setDragState] = useState<CalendarDragState | null>(null);

  const handleDragStart = ({ active }: DragStartEvent) => {
    const card = parseCalendarCardId(String(active.id));
    const task = card ? getTaskById(card.taskId) : undefined;
    setDragState(
      card && task
        ? { taskId: card.taskId, task, sourceDate: card.day, currentOverDate: null }
        : null,
    );
  };

  const handleDragOver = ({ over }: DragOverEvent) => {
    const day = dayUnderDrag(over ? { id: String(over.id), data: over.data.current } : null);
    setDragState((state) =>
      state && state.currentOverDate !== day ? { ...state, currentOverDate: day } : state,
    );
  };

  const handleDragEnd = ({ active, over }: DragEndEvent) => {
    const started = dragState !== null;
    setDragState(null);
    if (!started) return;
    const drop = calendarDrop({
      activeId: String(active.id),
      over: over ? { id: String(over.id), data: over.data.current } : null,
      order: dayOrder.order,
      taskExists: (id) => getTaskById(id) !== undefined,
    });
    if (drop.type === "reorder") {
      dayOrder.reorderTasksInDay(drop.day, drop.taskId, drop.targetId);
    } else if (drop.type === "move") {
      const putBack = dayOrder.moveTaskToDay(drop.taskId, drop.from, drop.to, drop.index);
      void Promise.resolve(onTaskScheduleChange(drop.taskId, drop.to)).then((took) => {
        if (took === false) putBack();
      });
    }
  };

  return {
    dragState,
    sensors,
    dropAnimation,
    handleDragStart,
    handleDragOver,
    handleDragEnd,
    handleDragCancel: () => setDragState(null),
  };
}
