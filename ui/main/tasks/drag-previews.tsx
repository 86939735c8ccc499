import type { Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { isFinishedStatus } from "../../shared/status/status-config";
import type { TodayHeading } from "../stores/display-order-store";
import { headingColors } from "./heading-colors";
import { TaskCheckbox } from "./task-checkbox";

const card = "bg-card flex h-10 items-center gap-2.5 rounded-md border px-2 text-sm shadow-lg";

/** The raised card that follows the pointer while a task row is dragged. */
export function TaskDragPreview({ task }: { task: Task }) {
  return (
    <div data-slot="task-drag-preview" className={card}>
      <TaskCheckbox status={task.status} onToggle={() => {}} />
      <span
        className={cn(
          "min-w-0 flex-1 truncate",
          isFinishedStatus(task.status) && "text-muted-foreground line-through",
        )}
      >
        {task.title}
      </span>
    </div>
  );
}

/** The raised card that follows the pointer while a heading is dragged. */
export function HeadingDragPreview({ heading }: { heading: TodayHeading }) {
  const colour = headingColors[heading.color];
  return (
    <div
      data-slot="heading-drag-preview"
      className={cn(card, "border-b-2 font-semibold", colour.border)}
    >
      <span className={cn("size-2.5 shrink-0 rounded-full", colour.dot)} />
      <span
        className={cn(
          "min-w-0 flex-1 truncate",
          heading.title ? colour.text : "text-muted-foreground italic",
        )}
      >
        {heading.title || "Untitled"}
      </span>
    </div>
  );
}
