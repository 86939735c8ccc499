/**
 * What a card's controls send from the boards and the week grid of a view: each change one
 * update of the vault (a cleared date as the empty text, which removes it), an edit click opens
 * the task, a right click its context menu.
 */
import { useMemo } from "react";
import type { Task, TaskStatus } from "../../shared/bindings";
import { openTaskContextMenu } from "../commands/context-menu";
import { taskUpdate, useSendTaskUpdate, useUpdateTask } from "../data/tasks";
import { useTaskDetailStore } from "../stores/task-detail-store";

export interface CardCallbacks {
  onTaskStatusChange: (taskId: string, status: TaskStatus) => void;
  onTaskTitleChange: (taskId: string, title: string) => void;
  /** Resolves with whether the vault took the change. */
  onTaskScheduledChange: (taskId: string, date: string | null) => Promise<boolean>;
  onTaskDueChange: (taskId: string, date: string | null) => void;
  onTaskEditClick: (taskId: string) => void;
  onTaskContextMenu: (task: Task) => void;
}

export function useCardCallbacks(): CardCallbacks {
  const { mutate: update } = useUpdateTask();
  const send = useSendTaskUpdate();
  const setOpenTaskId = useTaskDetailStore((s) => s.setOpenTaskId);
  return useMemo(
    () => ({
      onTaskStatusChange: (id, status) => update(taskUpdate(id, { status })),
      onTaskTitleChange: (id, title) => update(taskUpdate(id, { title })),
      onTaskScheduledChange: (id, date) => send(taskUpdate(id, { scheduled: date ?? "" })),
      onTaskDueChange: (id, date) => update(taskUpdate(id, { due: date ?? "" })),
      onTaskEditClick: (id) => setOpenTaskId(id),
      onTaskContextMenu: (task) => void openTaskContextMenu(task).catch(() => {}),
    }),
    [update, send, setOpenTaskId],
  );
}
