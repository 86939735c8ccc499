/**
 * The calendar grids as pure functions: the days a grid shows, the day a task is placed on, the
 * look of its card, the tasks due on a day, the drag ids, the order of the cards within a day,
 * and what a drop does. Days are local calendar days named by their "yyyy-MM-dd" key; a key is
 * never read back through the platform's date parser (which takes it as UTC midnight, the day
 * before west of Greenwich).
 */
import {
  addDays,
  eachDayOfInterval,
  endOfMonth,
  endOfWeek,
  isValid,
  startOfMonth,
  startOfWeek,
} from "date-fns";
import type { Task } from "../../../shared/bindings";
import { parseDateValue, toDateValue } from "../../../shared/dates/dates";
import type { TaskItemVariant } from "../task-item";

/** A local calendar day as "yyyy-MM-dd". */
export type DayKey = string;

const twoDigits = (n: number) => (n < 10 ? `0${n}` : String(n));

/**
 * The grids read the day of every task of the vault on each change of the list: this is
 * `toDateValue` without its pattern parser for the years it writes as four plain digits.
 */
export function dayKeyOf(date: Date): DayKey {
  const year = date.getFullYear();
  if (!(year >= 1000 && year <= 9999)) return toDateValue(date);
  return `${year}-${twoDigits(date.getMonth() + 1)}-${twoDigits(date.getDate())}`;
}

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The local day a date text names: a calendar date is that day; null for a text of no date. */
export function dayOfText(text: string | null | undefined): DayKey | null {
  if (!text) return null;
  // A calendar date that names an existing day is its own key.
  const parts = CALENDAR_DATE.exec(text);
  if (parts) {
    const [year, month, day] = [Number(parts[1]), Number(parts[2]), Number(parts[3])];
    if (year >= 1000 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month))
      return text;
  }
  const date = parseDateValue(text);
  return isValid(date) ? dayKeyOf(date) : null;
}

function daysInMonth(year: number, month: number): number {
  if (month !== 2) return [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28;
}

const WEEK = { weekStartsOn: 1 } as const;

/** The Monday of the week that holds `date`, at local midnight. */
export const mondayOf = (date: Date): Date => startOfWeek(date, WEEK);

/**
 * The days of the month grid: from the Monday on or before the month's first day to the Sunday
 * on or after its last, so 4 to 6 whole weeks.
 */
export function monthGridDays(anchor: Date): Date[] {
  return eachDayOfInterval({
    start: startOfWeek(startOfMonth(anchor), WEEK),
    end: endOfWeek(endOfMonth(anchor), WEEK),
  });
}

/** The seven days of the week grid from its Monday. */
export function weekGridDays(monday: Date): Date[] {
  return Array.from({ length: 7 }, (_, i) => addDays(monday, i));
}

/**
 * The day a task is placed on: its scheduled date, else its defer-until date. A dropped task is
 * never placed, nor one whose placing date reads as no date (a scheduled text that is no date
 * does not fall back to the defer-until date).
 */
export function placingDay(task: Task): DayKey | null {
  if (task.status === "dropped") return null;
  return dayOfText(task.scheduled || task.deferUntil);
}

/**
 * The tasks of a list grouped by a day of each (or none), in the list's order: made once per
 * list, as the grids are shown again and again on the same list, and reading the dates of the
 * vault's thousands of tasks at each showing costs more than the days shown.
 */
function groupedByDay(
  cache: WeakMap<readonly Task[], Map<DayKey, Task[]>>,
  tasks: readonly Task[],
  dayOf: (task: Task) => DayKey | null,
): Map<DayKey, Task[]> {
  let groups = cache.get(tasks);
  if (groups) return groups;
  groups = new Map();
  for (const task of tasks) {
    const day = dayOf(task);
    if (day === null) continue;
    const group = groups.get(day);
    if (group) group.push(task);
    else groups.set(day, [task]);
  }
  cache.set(tasks, groups);
  return groups;
}

const byPlacingDay = new WeakMap<readonly Task[], Map<DayKey, Task[]>>();
const byDueDay = new WeakMap<readonly Task[], Map<DayKey, Task[]>>();

/** The given days' groups, each a list of its own. */
const groupsOfDays = (groups: Map<DayKey, Task[]>, dayKeys: readonly DayKey[]) =>
  new Map<DayKey, Task[]>(dayKeys.map((day) => [day, groups.get(day)?.slice() ?? []]));

/** The tasks of each displayed day, in the order given. */
export function placeTasks(
  tasks: readonly Task[],
  dayKeys: readonly DayKey[],
): Map<DayKey, Task[]> {
  return groupsOfDays(groupedByDay(byPlacingDay, tasks, placingDay), dayKeys);
}

/**
 * Done; else deferred when it stands on its defer-until day (no scheduled date); else overdue
 * when scheduled and due on today or before; else the default look.
 */
export function calendarCardVariant(task: Task, today: DayKey): TaskItemVariant {
  if (task.status === "done") return "done";
  if (task.deferUntil && !task.scheduled) return "deferred";
  const due = dayOfText(task.due);
  if (task.scheduled && due !== null && due <= today) return "overdue";
  return "default";
}

/** The open tasks due on each displayed day (whatever day they are placed on). */
export function dueTasksByDay(
  tasks: readonly Task[],
  dayKeys: readonly DayKey[],
): Map<DayKey, Task[]> {
  return groupsOfDays(groupedByDay(byDueDay, tasks, openDueDay), dayKeys);
}

const openDueDay = (task: Task) =>
  task.status === "done" || task.status === "dropped" ? null : dayOfText(task.due);

// Drag ids and data.

export interface CalendarCardData {
  type: "calendar-task";
  taskId: string;
  sourceDate: DayKey;
}

export interface CalendarDayData {
  type: "day";
  date: DayKey;
}

export const calendarCardId = (day: DayKey, taskId: string) => `calendar-task-${day}-${taskId}`;
export const dayDropId = (day: DayKey) => `day-${day}`;

const CARD_ID = /^calendar-task-(\d{4}-\d{2}-\d{2})-(.+)$/;

/** The day and task a card's id names, or null for an id of another form. */
export function parseCalendarCardId(id: string): { day: DayKey; taskId: string } | null {
  const match = CARD_ID.exec(id);
  return match ? { day: match[1], taskId: match[2] } : null;
}

function asDayData(data: unknown): CalendarDayData | null {
  if (typeof data !== "object" || data === null) return null;
  const record = data as Record<string, unknown>;
  return record.type === "day" && typeof record.date === "string"
    ? (data as CalendarDayData)
    : null;
}

/** The day an element under the drag stands for: a day cell's, or a card's day. */
export function dayUnderDrag(over: { id: string; data: unknown } | null): DayKey | null {
  if (!over) return null;
  return asDayData(over.data)?.date ?? parseCalendarCardId(over.id)?.day ?? null;
}

// The order of the cards within each displayed day; it lives only while the grid shows them.

export type DayOrder = Readonly<Record<DayKey, readonly string[]>>;

export function initialDayOrder(
  dayKeys: readonly DayKey[],
  tasksOfDay: (day: DayKey) => readonly Task[],
): DayOrder {
  return Object.fromEntries(dayKeys.map((day) => [day, tasksOfDay(day).map((task) => task.id)]));
}

/**
 * The order after the tasks changed: per day, the ids still placed there in their order, then
 * the ids newly placed there. The same object when no day's list changed.
 */
export function mergeDayOrder(
  order: DayOrder,
  dayKeys: readonly DayKey[],
  tasksOfDay: (day: DayKey) => readonly Task[],
): DayOrder {
  let changed = false;
  const next: Record<DayKey, readonly string[]> = {};
  for (const day of dayKeys) {
    const placed = tasksOfDay(day).map((task) => task.id);
    const here = new Set(placed);
    const kept = (order[day] ?? []).filter((id) => here.has(id));
    const keptSet = new Set(kept);
    const merged = [...kept, ...placed.filter((id) => !keptSet.has(id))];
    const before = order[day];
    const same =
      before !== undefined &&
      before.length === merged.length &&
      merged.every((id, i) => before[i] === id);
    if (!same) changed = true;
    next[day] = same ? before : merged;
  }
  return changed || Object.keys(order).length !== dayKeys.length ? next : order;
}

/** Moves `movedId` to the place of `targetId` when both are in the day; else the same order. */
export function reorderInDay(
  order: DayOrder,
  day: DayKey,
  movedId: string,
  targetId: string,
): DayOrder {
  const ids = order[day];
  const from = ids?.indexOf(movedId) ?? -1;
  const to = ids?.indexOf(targetId) ?? -1;
  if (!ids || from < 0 || to < 0 || from === to) return order;
  const next = [...ids];
  next.splice(from, 1);
  next.splice(to, 0, movedId);
  return { ...order, [day]: next };
}

/** Takes the id out of its day and puts it into another at `index` (else at the end). */
export function moveToDay(
  order: DayOrder,
  taskId: string,
  from: DayKey,
  to: DayKey,
  index?: number,
): DayOrder {
  const source = (order[from] ?? []).filter((id) => id !== taskId);
  const target = (from === to ? source : (order[to] ?? [])).filter((id) => id !== taskId);
  const at = index === undefined ? target.length : Math.max(0, Math.min(index, target.length));
  return {
    ...order,
    [from]: source,
    [to]: [...target.slice(0, at), taskId, ...target.slice(at)],
  };
}

/** The place of the id in its day, or the day's length when it is not there. */
export function insertIndex(order: DayOrder, day: DayKey, taskId: string): number {
  const ids = order[day] ?? [];
  const at = ids.indexOf(taskId);
  return at < 0 ? ids.length : at;
}

export type CalendarDrop =
  | { type: "none" }
  /** Within the day: nothing is sent. */
  | { type: "reorder"; day: DayKey; taskId: string; targetId: string }
  /** To another day (at `index`, or at its end): the task is rescheduled to `to`. */
  | { type: "move"; taskId: string; from: DayKey; to: DayKey; index?: number };

/**
 * What a drop does: onto another day, the task moves to that day's end; onto a card of the same
 * day, it takes that card's place; onto a card of another day, it is put before that card. A
 * drop onto its own day, onto nothing, or of an element that is no card does nothing.
 */
export function calendarDrop({
  activeId,
  over,
  order,
  taskExists,
}: {
  activeId: string;
  over: { id: string; data: unknown } | null;
  order: DayOrder;
  taskExists: (taskId: string) => boolean;
}): CalendarDrop {
  const none = { type: "none" } as const;
  const dragged = parseCalendarCardId(activeId);
  if (!dragged || !over || !taskExists(dragged.taskId)) return none;
  const { taskId, day: from } = dragged;
  const day = asDayData(over.data);
  if (day) return day.date === from ? none : { type: "move", taskId, from, to: day.date };
  const target = parseCalendarCardId(over.id);
  if (!target || target.taskId === taskId) return none;
  if (target.day === from) return { type: "reorder", day: from, taskId, targetId: target.taskId };
  return {
    type: "move",
    taskId,
    from,
    to: target.day,
    index: insertIndex(order, target.day, target.taskId),
  };
}
