import { TaskDetailPanel } from "../tasks/task-detail-panel";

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
