import type { KeyboardEvent, ReactNode } from "react";
import type { TaskStatus } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { maskIconElement } from "../../shared/ui/mask-icon";

export interface TaskCheckboxProps {
  status: TaskStatus;
  onToggle: () => void;
  className?: string;
}

const box =
  "group/checkbox relative inline-flex size-4 shrink-0 cursor-pointer items-center justify-center rounded-[4px] outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring/50 [&_[data-icon]]:pointer-events-none";

interface Look {
  classes: string;
  mark: ReactNode;
}

// Each status's look is made once: a row mounts its mark without building it anew.
const LOOKS: Partial<Record<TaskStatus, Look>> = {
  done: {
    classes: "bg-primary text-primary-foreground",
    mark: maskIconElement("mark-check", "size-3"),
  },
  "in-progress": {
    classes: "border-2 border-status-in-progress",
    mark: <span aria-hidden="true" className="bg-status-in-progress size-1.5 rounded-[1px]" />,
  },
  blocked: {
    classes: "bg-status-blocked text-white",
    mark: maskIconElement("mark-x", "size-3"),
  },
  dropped: {
    classes: "bg-status-dropped text-white",
    mark: maskIconElement("mark-x", "size-3"),
  },
  icebox: {
    classes: "border-2 border-status-icebox text-status-icebox",
    mark: maskIconElement("mark-snowflake", "size-2.5"),
  },
  inbox: {
    classes: "border-2 border-status-inbox text-status-inbox",
    mark: maskIconElement("mark-inbox", "size-2.5"),
  },
};

const OPEN_LOOK: Look = {
  classes: "border-2 border-muted-foreground/40 hover:border-primary/60",
  mark: maskIconElement(
    "mark-check",
    "text-primary/40 size-3 opacity-0 transition-opacity group-hover/checkbox:opacity-100",
  ),
};

/**
 * The square, status-coloured toggle that completes or reopens a task. Its click and keys never
 * reach the row or card around it, so toggling does not also select, open or drag the task.
 */
export function TaskCheckbox({ status, onToggle, className }: TaskCheckboxProps) {
  const look = LOOKS[status] ?? OPEN_LOOK;
  const onKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    event.stopPropagation();
    onToggle();
  };
  return (
    <button
      type="button"
      data-slot="task-checkbox"
      data-status={status}
      aria-label={status === "done" ? "Mark as incomplete" : "Mark as complete"}
      className={cn(box, look.classes, className)}
      onClick={(event) => {
        event.stopPropagation();
        onToggle();
      }}
      onDoubleClick={(event) => event.stopPropagation()}
      onPointerDown={(event) => event.stopPropagation()}
      onKeyDown={onKeyDown}
    >
      {look.mark}
    </button>
  );
}
