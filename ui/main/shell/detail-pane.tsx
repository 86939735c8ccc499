import { lazyPart, usePartLoaded } from "../../shared/lazy-part";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { NoOpenTask } from "../tasks/no-open-task";

// Nothing is open at start: the panel's code (fields, date pickers, selects) loads on first use
// or once the first rows are shown.
export const TaskDetailPanel = lazyPart(() =>
  import("../tasks/task-detail-panel").then((m) => m.TaskDetailPanel),
);

/**
 * The right pane's content: the task detail panel in its frame. It stays mounted while the pane
 * is hidden, so that focus requests reach the panel then too. Until a task is opened (or one of
 * its fields asked for) or the panel's code has come, the pane shows the panel's hint itself:
 * mounted at start, the panel would fetch and run its code while the first rows are on their way.
 */
export function DetailPane() {
  const asked = useTaskDetailStore(
    (state) => state.openTaskId !== null || state.pendingFocusField !== null,
  );
  const loaded = usePartLoaded(TaskDetailPanel);
  return (
    <aside
      data-slot="detail-pane"
      className="bg-sidebar text-sidebar-foreground flex h-full min-h-0 w-full flex-col overflow-hidden rounded-ss-lg"
    >
      {asked || loaded ? <TaskDetailPanel /> : <NoOpenTask />}
    </aside>
  );
}
