import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { useVaultData } from "../data/lookups";
import { useCreateTask } from "../data/tasks";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { INBOX_CONTAINER } from "../tasks/drag-ids";
import { EmptyState } from "../tasks/empty-state";
import { TaskList } from "../tasks/sortable-task-list";
import { useTaskRowCallbacks } from "../tasks/use-task-row-callbacks";
import { inboxTasks } from "./membership";
import { insertAfter, useInboxOrder } from "./order-resolvers";
import { useViewDefault } from "./use-view-default";

/** Every task still waiting to be triaged (status inbox), in the Inbox's own order. */
export function InboxView() {
  const { tasks } = useVaultData();
  const listed = useMemo(() => inboxTasks(tasks), [tasks]);
  const order = useInboxOrder(listed);
  const orderedTasks = order.getOrderedTasks();
  const rows = useTaskRowCallbacks();
  const { mutateAsync: createTask } = useCreateTask();
  const setInboxOrder = useDisplayOrderStore((s) => s.setInboxOrder);
  const [autoEditItemId, setAutoEditItemId] = useState<string | null>(null);

  // The order shown when an add's answer arrives, which may be after other changes.
  const shownIds = useRef(order.orderedIds);
  useLayoutEffect(() => {
    shownIds.current = order.orderedIds;
  });

  const onCreateTask = useCallback(
    async (afterTaskId: string | null) => {
      const task = await createTask({
        title: "",
        status: "inbox",
        projectId: null,
        areaId: null,
        scheduled: null,
        due: null,
        deferUntil: null,
      });
      setInboxOrder(insertAfter(shownIds.current, task.id, afterTaskId));
      setAutoEditItemId(task.id);
      return task.id;
    },
    [createTask, setInboxOrder],
  );
  useViewDefault(onCreateTask, setAutoEditItemId);
  const onAutoEditConsumed = useCallback(() => setAutoEditItemId(null), []);

  if (orderedTasks.length === 0)
    return (
      <EmptyState
        title="Inbox is empty"
        description="Newly captured tasks will appear here. Press ⌘N to create a task."
      />
    );
  return (
    <TaskList
      tasks={orderedTasks}
      projectId={INBOX_CONTAINER}
      inSightAtFirst
      onTasksReorder={order.setOrder}
      onCreateTask={onCreateTask}
      autoEditItemId={autoEditItemId}
      onAutoEditConsumed={onAutoEditConsumed}
      {...rows}
    />
  );
}
