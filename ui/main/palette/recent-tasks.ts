import type { Task } from "../../shared/bindings";

/** How many of the most recently changed tasks quick search offers. */
export const QUICK_SEARCH_LIMIT = 50;

// Tasks without a readable change time count as the oldest.
function changedAt(task: Task): number {
  const time = task.updatedAt ? Date.parse(task.updatedAt) : Number.NaN;
  return Number.isNaN(time) ? Number.NEGATIVE_INFINITY : time;
}

/** The most recently changed tasks, newest first; equal times keep the cache order. */
export function recentTasks(tasks: readonly Task[], limit = QUICK_SEARCH_LIMIT): Task[] {
  return tasks
    .map((task, index) => ({ task, index, time: changedAt(task) }))
    .sort((a, b) => (a.time === b.time ? a.index - b.index : b.time - a.time))
    .slice(0, limit)
    .map(({ task }) => task);
}
