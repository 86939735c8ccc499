import { memo, type ComponentProps, type MouseEvent, type Ref } from "react";
import type { Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { formatRelativeDateCached, isPastDateCached } from "../../shared/dates/relative-date-cache";
import { isFinishedStatus } from "../../shared/status/status-config";
import { InlineTitleField, type EditEnd } from "./inline-title-field";
import { ownContextMenu } from "../../shared/ui/events";
import { MaskIcon } from "../../shared/ui/mask-icon";
import { rowPointerHandlers } from "./row-pointer";
import { TaskCheckbox } from "./task-checkbox";

export interface TaskListItemProps extends Omit<ComponentProps<"div">, "onSelect" | "ref"> {
  task: Task;
  isSelected: boolean;
  isEditing: boolean;
  onSelect: () => void;
  onStartEdit: () => void;
  onEndEdit: (end: EditEnd) => void;
  onTitleChange: (title: string) => void;
  onStatusToggle: () => void;
  onConfirmEdit?: () => void;
  onContextMenu?: (event: MouseEvent<HTMLDivElement>) => void;
  contextName?: string;
  showScheduled?: boolean;
  showDue?: boolean;
  ref?: Ref<HTMLDivElement>;
}

// Made once: every row with a due date shows the same one.
const DUE_ICON = <MaskIcon name="flag" className="size-3" />;

/**
 * One row of a task list: checkbox, title (or its field while edited) and the dates. It renders
 * again only when one of its props changes.
 */
export const TaskListItem = memo(function TaskListItem({
  task,
  isSelected,
  isEditing,
  onSelect,
  onStartEdit,
  onEndEdit,
  onTitleChange,
  onStatusToggle,
  onConfirmEdit,
  onContextMenu,
  contextName,
  showScheduled = true,
  showDue = true,
  className,
  ref,
  ...rest
}: TaskListItemProps) {
  const finished = isFinishedStatus(task.status);
  const scheduled = showScheduled && task.scheduled ? task.scheduled : null;
  const due = showDue && task.due ? task.due : null;
  const overdue = due !== null && !finished && isPastDateCached(due);
  const hasMeta = Boolean(contextName) || scheduled !== null || due !== null;

  return (
    <div
      ref={ref}
      role="option"
      aria-selected={isSelected}
      data-task-id={task.id}
      data-selected={isSelected}
      data-editing={isEditing}
      className={cn(
        "flex h-10 min-w-0 items-center gap-2.5 rounded-md px-2 text-sm select-none",
        isEditing
          ? "ring-primary/60 ring-2 ring-inset"
          : isSelected
            ? "bg-accent"
            : "hover:bg-accent/50",
        className,
      )}
      {...rowPointerHandlers(onSelect, onStartEdit)}
      onContextMenu={onContextMenu && ownContextMenu(onContextMenu)}
      {...rest}
    >
      <TaskCheckbox status={task.status} onToggle={onStatusToggle} />
      {isEditing ? (
        <InlineTitleField
          title={task.title}
          placeholder="Task title..."
          label="Task title"
          onTitleChange={onTitleChange}
          onCommitted={(by) => {
            onConfirmEdit?.();
            if (by === "enter") onSelect();
          }}
          onEndEdit={onEndEdit}
        />
      ) : (
        <span
          className={cn(
            "min-w-0 flex-1 truncate",
            finished && "text-muted-foreground line-through",
          )}
        >
          {task.title}
        </span>
      )}
      {hasMeta && (
        <span
          className={cn(
            "text-muted-foreground flex shrink-0 items-center gap-2 text-xs",
            finished && "opacity-50",
          )}
        >
          {contextName && <span className="max-w-32 truncate">{contextName}</span>}
          {scheduled && <span>{formatRelativeDateCached(scheduled)}</span>}
          {due && (
            <span
              className={cn(
                "flex items-center gap-1",
                overdue ? "text-date-overdue" : "text-date-due",
              )}
            >
              {DUE_ICON}
              {formatRelativeDateCached(due)}
            </span>
          )}
        </span>
      )}
    </div>
  );
});
