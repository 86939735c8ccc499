import { useCallback } from "react";
import type { Task } from "../../shared/bindings";
import { taskUpdate, useUpdateTask } from "../data/tasks";
import type { TaskItemProps } from "./task-item";

export type TaskEditHandlers = Required<
  Pick<TaskItemProps, "onStatusChange" | "onTitleChange" | "onScheduledChange" | "onDueChange">
>;

/**
 * The change callbacks of a task card, sent through the data layer's task update with every key
 * (null for those kept): a cleared date goes out as the empty text, which removes it from the
 * file. One hook serves every card of a
 * board or calendar.
 */
export function useTaskEdits(): (task: Pick<Task, "id">) => TaskEditHandlers {
  const { mutate } = useUpdateTask();
  return useCallback(
    ({ id }) => ({
      onStatusChange: (status) => mutate(taskUpdate(id, { status })),
      onTitleChange: (title) => mutate(taskUpdate(id, { title })),
      onScheduledChange: (date) => mutate(taskUpdate(id, { scheduled: date ?? "" })),
      onDueChange: (date) => mutate(taskUpdate(id, { due: date ?? "" })),
    }),
    [mutate],
  );
}
