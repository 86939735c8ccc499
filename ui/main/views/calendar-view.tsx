import { useCallback } from "react";
import type { Task, TaskStatus } from "../../shared/bindings";
import { openTaskContextMenu } from "../commands/context-menu";
import { useEntityLookups, useVaultData } from "../data/lookups";
import { taskUpdate, useCreateTask, useSendTaskUpdate, useUpdateTask } from "../data/tasks";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { CalendarMonthGrid } from "../tasks/calendar/calendar-month-grid";
import type { DayKey } from "../tasks/calendar/calendar-logic";

/**
 * Every task of the vault on the month grid, by its scheduled (else defer-until) day. A drop
 * onto another day reschedules it; "+" adds a ready task on that day and opens its title.
 */
export function CalendarView() {
  const { tasks } = useVaultData();
  // The lookups' own index, built once per change of the lists, not at each visit.
  const { getTaskById } = useEntityLookups();
  const { mutate: update } = useUpdateTask();
  const send = useSendTaskUpdate();
  const { mutateAsync: create } = useCreateTask();
  const setOpenTaskId = useTaskDetailStore((s) => s.setOpenTaskId);

  const onTaskScheduleChange = useCallback(
    (id: string, day: DayKey) => send(taskUpdate(id, { scheduled: day })),
    [send],
  );
  const onTaskStatusChange = useCallback(
    (id: string, status: TaskStatus) => update(taskUpdate(id, { status })),
    [update],
  );
  const onTaskTitleChange = useCallback(
    (id: string, title: string) => update(taskUpdate(id, { title })),
    [update],
  );
  const onTaskContextMenu = useCallback(
    (task: Task) => void openTaskContextMenu(task).catch(() => {}),
    [],
  );
  const onCreateTask = useCallback(
    async (day: DayKey) => {
      const task = await create({
        title: "",
        status: "ready",
        projectId: null,
        areaId: null,
        scheduled: day,
        due: null,
        deferUntil: null,
      });
      return task.id;
    },
    [create],
  );

  return (
    <CalendarMonthGrid
      tasks={tasks}
      getTaskById={getTaskById}
      onTaskScheduleChange={onTaskScheduleChange}
      onTaskStatusChange={onTaskStatusChange}
      onTaskOpenDetail={setOpenTaskId}
      onTaskContextMenu={onTaskContextMenu}
      onCreateTask={onCreateTask}
      onTaskTitleChange={onTaskTitleChange}
    />
  );
}
