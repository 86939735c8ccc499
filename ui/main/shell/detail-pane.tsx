import { lazyPart } from "../../shared/lazy-part";

// Nothing is open at start: the panel's code (fields, date pickers, selects) loads on first use
// or once the first rows are shown.
export const TaskDetailPanel = lazyPart(() =>
  import("../tasks/task-detail-panel").then((m) => m.TaskDetailPanel),
);

/**
 * The right pane's content: the task detail panel in its frame. It stays mounted while the pane
 * is hidden, so that focus requests reach the panel then too.
 */
export function DetailPane() {
  return (
    <aside
      data-slot="detail-pane"
      className="bg-sidebar text-sidebar-foreground flex h-full min-h-0 w-full flex-col overflow-hidden rounded-ss-lg"
    >
      <TaskDetailPanel />
    </aside>
  );
}
