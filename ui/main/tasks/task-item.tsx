import {
  type PointerEvent,
  type Ref,
  useLayoutEffect,
  useRef,
  useState,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type SyntheticEvent,
} from "react";
import type { Task, TaskStatus } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { maskIconElement } from "../../shared/ui/mask-icon";
import { toDateValue } from "../../shared/dates/dates";
import { isPastDateCached } from "../../shared/dates/relative-date-cache";
import { isFinishedStatus, toggledStatus } from "../../shared/status/status-config";
import { StatusSelect } from "../../shared/widgets/status-select";
import { TaskCheckbox } from "./task-checkbox";
import { TaskDateButton } from "./task-date-button";

export type TaskItemVariant = "default" | "overdue" | "deferred" | "done";

export interface TaskItemProps {
  task: Task;
  variant?: TaskItemVariant;
  size?: "default" | "compact";
  projectName?: string;
  areaName?: string;
  onClick?: (event: MouseEvent<HTMLDivElement>) => void;
  onEditClick?: () => void;
  onProjectClick?: () => void;
  onAreaClick?: () => void;
  onStatusChange?: (status: TaskStatus) => void;
  /** Without it the title cannot be edited. */
  onTitleChange?: (title: string) => void;
  /** A "yyyy-MM-dd" text, or null to clear; without it the date cannot be changed. */
  onScheduledChange?: (date: string | null) => void;
  onDueChange?: (date: string | null) => void;
  isSelected?: boolean;
  autoFocusEdit?: boolean;
  onContextMenu?: (event: MouseEvent<HTMLDivElement>) => void;
  className?: string;
  /**
   * What the element of the card around it (a calendar day's) carries, so that the two are one
   * element; its slot then names the card.
   */
  cardRoot?: CardRoot;
}

export interface CardRoot {
  ref: Ref<HTMLDivElement>;
  "data-slot": string;
  "data-task-id": string;
  className: string;
  onPointerDown: (event: PointerEvent<HTMLDivElement>) => void;
}

const tints: Record<TaskItemVariant, string> = {
  default: "bg-card border-border/60 hover:border-border",
  overdue: "bg-red-50 border-red-300 dark:bg-red-950/40 dark:border-red-900",
  deferred: "bg-muted/60 border-dashed border-border",
  done: "bg-green-50 border-green-300 dark:bg-green-950/30 dark:border-green-900",
};

// Made once: every card shows the same two, mounted as plain elements.
const SCHEDULED_ICON = maskIconElement("calendar", "size-3");
const DUE_ICON = maskIconElement("flag", "size-3");
const HOURGLASS_ICON = maskIconElement("hourglass", "text-muted-foreground mt-1 size-3.5 shrink-0");

// Pop-ups of the card (status menu, date pickers) render elsewhere in the page, but their events
// still travel up the component tree; only events from the card's own elements count here.
const fromCard = (event: SyntheticEvent) => event.currentTarget.contains(event.target as Node);

/** A task as a card on the board and in the calendar: rename it, change its status and dates. */
export function TaskItem(props: TaskItemProps) {
  return props.size === "compact" ? <CompactTaskItem {...props} /> : <FullTaskItem {...props} />;
}

function useContextMenuHandler(onContextMenu: TaskItemProps["onContextMenu"]) {
  return (event: MouseEvent<HTMLDivElement>) => {
    if (!onContextMenu || !fromCard(event)) return;
    event.preventDefault();
    event.stopPropagation();
    onContextMenu(event);
  };
}

/** `TaskItem` of size "compact", for grids that mount hundreds of them. */
export function CompactTaskItem({
  task,
  variant = "default",
  onEditClick,
  onStatusChange,
  onContextMenu,
  isSelected,
  className,
  cardRoot,
}: TaskItemProps) {
  const finished = isFinishedStatus(task.status);
  return (
    <div
      data-slot="task-item"
      data-size="compact"
      tabIndex={0}
      {...cardRoot}
      className={cn(
        "flex min-w-0 items-center gap-1.5 rounded-md border px-1.5 py-1 outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring/50",
        tints[variant],
        onEditClick && "cursor-pointer",
        isSelected && "ring-primary ring-2",
        cardRoot?.className,
        className,
      )}
      onClick={(event) => {
        if (fromCard(event)) onEditClick?.();
      }}
      onContextMenu={useContextMenuHandler(onContextMenu)}
    >
      <TaskCheckbox
        status={task.status}
        className="size-3.5"
        onToggle={() => onStatusChange?.(toggledStatus(task.status))}
      />
      <span
        className={cn(
          "min-w-0 flex-1 truncate text-xs",
          finished && "text-muted-foreground line-through",
        )}
      >
        {task.title}
      </span>
    </div>
  );
}

/** `TaskItem` of the default size, for grids that render it directly. */
export function FullTaskItem({
  task,
  variant = "default",
  projectName,
  areaName,
  onClick,
  onProjectClick,
  onAreaClick,
  onStatusChange,
  onTitleChange,
  onScheduledChange,
  onDueChange,
  isSelected = false,
  autoFocusEdit = false,
  onContextMenu,
  className,
  cardRoot,
}: TaskItemProps) {
  const [editing, setEditing] = useState(autoFocusEdit);
  const [draft, setDraft] = useState(task.title);
  // Enter and the focus loss that follows can both end one edit; only the first one counts.
  const editingRef = useRef(autoFocusEdit);
  const [scheduledOpen, setScheduledOpen] = useState(false);
  const [dueOpen, setDueOpen] = useState(false);
  const fieldRef = useRef<HTMLTextAreaElement>(null);
  const handleContextMenu = useContextMenuHandler(onContextMenu);

  const finished = isFinishedStatus(task.status);
  const overdue = Boolean(task.due) && isPastDateCached(task.due!) && !finished;
  const contextName = projectName || areaName;
  const followContext =
    projectName && onProjectClick ? onProjectClick : areaName && onAreaClick ? onAreaClick : null;

  // Every edit starts from the task's current title.
  const startEdit = () => {
    if (!onTitleChange || editingRef.current) return false;
    editingRef.current = true;
    setDraft(task.title);
    setEditing(true);
    return true;
  };

  const endEdit = (commit: boolean) => {
    if (!editingRef.current) return;
    editingRef.current = false;
    setEditing(false);
    if (!commit) {
      setDraft(task.title);
      return;
    }
    const title = draft.trim();
    if (title && title !== task.title) onTitleChange?.(title);
  };

  const fitField = () => {
    const field = fieldRef.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${field.scrollHeight}px`;
  };

  useLayoutEffect(() => {
    if (!editing) return;
    const field = fieldRef.current;
    if (!field) return;
    field.focus();
    field.select();
    fitField();
  }, [editing]);

  const onFieldKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    // The surrounding list or board must not see keys typed into the title.
    event.stopPropagation();
    if (event.key === "Enter" && !event.shiftKey) {
      event.preventDefault();
      endEdit(true);
    } else if (event.key === "Escape") {
      event.preventDefault();
      endEdit(false);
    }
  };

  const onCardKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget || event.key !== "Enter" || !isSelected) return;
    if (startEdit()) event.preventDefault();
  };

  // The title stands in a row of its own only beside the hourglass or as its field: a card's
  // title alone is one element less.
  const titleRow = (title: ReactNode) =>
    variant === "deferred" || editing ? (
      <div className="flex min-w-0 items-start gap-1.5">
        {variant === "deferred" && !editing && HOURGLASS_ICON}
        {title}
      </div>
    ) : (
      title
    );

  const dateChange = (change: ((date: string | null) => void) | undefined) => (day: Date | null) =>
    change?.(day ? toDateValue(day) : null);

  return (
    <div
      data-slot="task-item"
      data-size="default"
      tabIndex={0}
      {...cardRoot}
      className={cn(
        "flex min-w-0 flex-col gap-1 rounded-lg border px-2.5 py-2 text-sm outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring/50",
        tints[variant],
        onClick && "cursor-pointer",
        isSelected && "ring-primary ring-2",
        editing && "ring-primary/50 ring-2",
        cardRoot?.className,
        className,
      )}
      onClick={(event) => {
        if (fromCard(event)) onClick?.(event);
      }}
      onDoubleClick={(event) => {
        if (!fromCard(event)) return;
        if (startEdit()) event.stopPropagation();
      }}
      onKeyDown={onCardKeyDown}
      onContextMenu={handleContextMenu}
    >
      {titleRow(
        editing ? (
          <textarea
            ref={fieldRef}
            rows={1}
            value={draft}
            placeholder="Task title..."
            aria-label="Task title"
            className="w-full resize-none overflow-hidden border-0 bg-transparent p-0 leading-snug font-medium outline-none"
            onChange={(event) => {
              setDraft(event.target.value);
              fitField();
            }}
            onKeyDown={onFieldKeyDown}
            onKeyUp={(event) => event.stopPropagation()}
            onBlur={() => endEdit(true)}
            onClick={(event) => event.stopPropagation()}
            onDoubleClick={(event) => event.stopPropagation()}
          />
        ) : (
          <span
            className={cn(
              "min-w-0 flex-1 leading-snug font-medium break-words",
              finished && "text-muted-foreground line-through",
            )}
          >
            {task.title}
          </span>
        ),
      )}
      <div className={cn("flex flex-wrap items-center gap-x-2 gap-y-1", finished && "opacity-60")}>
        <StatusSelect status={task.status} onStatusChange={onStatusChange} lazy />
        <TaskDateButton
          date={task.scheduled}
          icon={SCHEDULED_ICON}
          label="Scheduled"
          canEdit={Boolean(onScheduledChange)}
          open={scheduledOpen}
          onOpenChange={setScheduledOpen}
          onSelect={(day) => {
            dateChange(onScheduledChange)(day);
            setScheduledOpen(false);
          }}
        />
        <TaskDateButton
          date={task.due}
          icon={DUE_ICON}
          label="Due"
          isOverdue={overdue}
          canEdit={Boolean(onDueChange)}
          open={dueOpen}
          onOpenChange={setDueOpen}
          onSelect={(day) => {
            dateChange(onDueChange)(day);
            setDueOpen(false);
          }}
        />
        {contextName && (
          <button
            type="button"
            className={cn(
              "text-muted-foreground min-w-0 truncate text-2xs",
              followContext ? "cursor-pointer hover:underline" : "cursor-default",
            )}
            onClick={(event) => {
              event.stopPropagation();
              followContext?.();
            }}
            onDoubleClick={(event) => event.stopPropagation()}
          >
            {contextName}
          </button>
        )}
      </div>
    </div>
  );
}
