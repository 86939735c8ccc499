import { memo, useMemo, type PointerEvent } from "react";
import type { Task, TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { useLazySortable } from "../lazy-sortable";
import { TaskItem } from "../task-item";
import { useLatestOptionalHandlers } from "../use-latest-handlers";
import { boardCardVariant, type KanbanCardData } from "./board-logic";

/**
 * What a card does, by task id; each one absent leaves its control read-only. The board hands
 * every card the same functions, so that a card renders again only when its own task changes.
 */
export interface CardHandlers {
  onStatusChange?: (taskId: string, status: TaskStatus) => void;
  onTitleChange?: (taskId: string, title: string) => void;
  onScheduledChange?: (taskId: string, date: string | null) => void;
  onDueChange?: (taskId: string, date: string | null) => void;
  onEditClick?: (taskId: string) => void;
  onContextMenu?: (task: Task) => void;
  onProjectClick?: (reference: string) => void;
  onAreaClick?: (reference: string) => void;
}

/** The handlers of fixed identity that call the latest given ones; absent ones stay absent. */
export const useCardHandlers = (handlers: CardHandlers) => useLatestOptionalHandlers(handlers);

export interface BoardCardProps {
  /** The card's element id (unique on the board). */
  id: string;
  task: Task;
  /** The column and (swimlane board) the lane the card is shown in. */
  status: TaskStatus;
  swimlaneId?: string;
  handlers: CardHandlers;
  projectName?: string;
  areaName?: string;
  /** The card of a task just added: it opens with its title field. */
  editing?: boolean;
}

const inTextField = (target: EventTarget) =>
  target instanceof Element && target.closest("input, textarea") !== null;

/**
 * A task card in a column: it drags (after 8 pixels) and gives way to the card dragged among
 * its neighbours; the dragged card stays in place at half opacity.
 */
export const BoardCard = memo(function BoardCard({
  id,
  task,
  status,
  swimlaneId,
  handlers: h,
  projectName,
  areaName,
  editing = false,
}: BoardCardProps) {
  const data = useMemo<KanbanCardData>(
    () => ({ type: "kanban-task", taskId: task.id, status, swimlaneId }),
    [task.id, status, swimlaneId],
  );
  const { ref, onPointerDown: press, style, isDragging, parts } = useLazySortable({ id, data });
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // Selecting text in the title field is no drag.
    if (!inTextField(event.target)) press(event);
  };
  // The registration after the card, so that the card's element is attached when it mounts.
  return (
    <>
      <div
        ref={ref}
        data-slot="board-card"
        data-task-id={task.id}
        style={style}
        className={cn("touch-none", isDragging && "opacity-50")}
        onPointerDown={onPointerDown}
      >
        <BoardCardBody
          task={task}
          handlers={h}
          projectName={projectName}
          areaName={areaName}
          editing={editing}
        />
      </div>
      {parts}
    </>
  );
});

/**
 * What a card shows. The drag library renders every registered card again whenever its
 * registrations or the drag change (at each move of a drag); the card's content renders again
 * only when its own task or names change.
 */
const BoardCardBody = memo(function BoardCardBody({
  task,
  handlers: h,
  projectName,
  areaName,
  editing,
}: Pick<BoardCardProps, "task" | "handlers" | "projectName" | "areaName"> & {
  editing: boolean;
}) {
  const id_ = task.id;
  const project = task.project;
  const area = task.area;
  return (
    // A card marked for editing is mounted anew, so that it opens with its title field.
    <TaskItem
      key={editing ? "editing" : "shown"}
      task={task}
      variant={boardCardVariant(task)}
      autoFocusEdit={editing}
      projectName={projectName}
      areaName={areaName}
      onClick={h.onEditClick && (() => h.onEditClick!(id_))}
      onStatusChange={h.onStatusChange && ((status) => h.onStatusChange!(id_, status))}
      onTitleChange={h.onTitleChange && ((title) => h.onTitleChange!(id_, title))}
      onScheduledChange={h.onScheduledChange && ((date) => h.onScheduledChange!(id_, date))}
      onDueChange={h.onDueChange && ((date) => h.onDueChange!(id_, date))}
      onContextMenu={h.onContextMenu && (() => h.onContextMenu!(task))}
      onProjectClick={h.onProjectClick && project ? () => h.onProjectClick!(project) : undefined}
      onAreaClick={h.onAreaClick && area ? () => h.onAreaClick!(area) : undefined}
    />
  );
});
