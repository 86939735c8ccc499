import { useCallback, useMemo, useState } from "react";
import type { Task } from "../../../shared/bindings";
import {
  initialDayOrder,
  insertIndex,
  mergeDayOrder,
  moveToDay,
  reorderInDay,
  type DayKey,
  type DayOrder,
} from "./calendar-logic";

export interface DayTaskOrder {
  order: DayOrder;
  reorderTasksInDay: (day: DayKey, movedId: string, targetId: string) => void;
  /** Gives back what puts the task back at its place in `from`. */
  moveTaskToDay: (taskId: string, from: DayKey, to: DayKey, index?: number) => () => void;
  getOrderedTaskIds: (day: DayKey) => readonly string[];
  /** The day's tasks in the day's order; ids without a task are skipped. */
  getOrderedTasks: (day: DayKey, dayTasks: readonly Task[]) => Task[];
  getInsertIndex: (day: DayKey, taskId: string) => number;
}

interface Held {
  days: string;
  tasks: readonly Task[];
  order: DayOrder;
}

/**
 * The order of the cards within each displayed day. It is not stored: it starts from the
 * placement whenever the displayed days change, and takes in changed tasks while they stay.
 */
export function useDayTaskOrder(
  tasks: readonly Task[],
  dayKeys: readonly DayKey[],
  tasksOfDay: (day: DayKey) => readonly Task[],
): DayTaskOrder {
  const days = dayKeys.join(" ");
  const [held, setHeld] = useState<Held>(() => ({
    days,
    tasks,
    order: initialDayOrder(dayKeys, tasksOfDay),
  }));
  // Other days or other tasks are taken in while rendering, so that no frame shows the old ones.
  let current = held;
  if (held.days !== days) current = { days, tasks, order: initialDayOrder(dayKeys, tasksOfDay) };
  else if (held.tasks !== tasks)
    current = { days, tasks, order: mergeDayOrder(held.order, dayKeys, tasksOfDay) };
  if (current !== held) setHeld(current);
  const order = current.order;

  const update = useCallback(
    (change: (order: DayOrder) => DayOrder) =>
      setHeld((state) => {
        const next = change(state.order);
        return next === state.order ? state : { ...state, order: next };
      }),
    [],
  );

  return useMemo(
    () => ({
      order,
      reorderTasksInDay: (day, movedId, targetId) =>
        update((o) => reorderInDay(o, day, movedId, targetId)),
      moveTaskToDay: (taskId, from, to, index) => {
        const back = insertIndex(order, from, taskId);
        update((o) => moveToDay(o, taskId, from, to, index));
        return () => update((o) => moveToDay(o, taskId, to, from, back));
      },
      getOrderedTaskIds: (day) => order[day] ?? [],
      getOrderedTasks: (day, dayTasks) => {
        const byId = new Map(dayTasks.map((task) => [task.id, task]));
        return (order[day] ?? []).flatMap((id) => byId.get(id) ?? []);
      },
      getInsertIndex: (day, taskId) => insertIndex(order, day, taskId),
    }),
    [order, update],
  );
}
