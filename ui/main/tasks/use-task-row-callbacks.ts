import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";
import type { Task } from "../../shared/bindings";
import { toggledStatus } from "../../shared/status/status-config";
import { vaultKeys } from "../data/keys";
import { taskUpdate, useDeleteTask, useUpdateTask } from "../data/tasks";

/**
 * The row callbacks every list view supplies alike: rename, toggle between done and ready, and
 * the permanent delete that discards an abandoned new task.
 */
export function useTaskRowCallbacks() {
  const client = useQueryClient();
  const { mutate: update } = useUpdateTask();
  const { mutate: remove } = useDeleteTask();

  const onTaskTitleChange = useCallback(
    (taskId: string, title: string) => update(taskUpdate(taskId, { title })),
    [update],
  );
  const onTaskStatusToggle = useCallback(
    (taskId: string) => {
      // A task that has left the cache is not sent.
      const task = client.getQueryData<Task[]>(vaultKeys.tasks())?.find((t) => t.id === taskId);
      if (task) update(taskUpdate(taskId, { status: toggledStatus(task.status) }));
    },
    [client, update],
  );
  const onDeleteTask = useCallback((taskId: string) => remove(taskId), [remove]);

  return useMemo(
    () => ({ onTaskTitleChange, onTaskStatusToggle, onDeleteTask }),
    [onTaskTitleChange, onTaskStatusToggle, onDeleteTask],
  );
}
