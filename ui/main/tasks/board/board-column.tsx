/** The chrome of a board column: its header, its collapsed strip and the add button. */
import type { TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { taskStatusConfig } from "../../../shared/status/status-config";
import { maskIconElement } from "../../../shared/ui/mask-icon";
import {
  createTooltipHandle,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
  type TooltipHandle,
} from "../../../shared/ui/tooltip";

// Made once: every board mounts them as plain elements.
const COLLAPSE_ICON = maskIconElement("chevron-down", "text-muted-foreground ml-auto size-3.5");
const EXPAND_ICON = maskIconElement("chevron-right", "text-muted-foreground size-3.5");
const ADD_ICON = maskIconElement("plus", "size-3.5");

export function ColumnHeader({
  status,
  count,
  onCollapse,
}: {
  status: TaskStatus;
  count: number;
  onCollapse: () => void;
}) {
  const { label, color } = taskStatusConfig[status];
  return (
    <button
      type="button"
      data-slot="board-column-header"
      aria-label={`Collapse ${label}`}
      aria-expanded="true"
      className="hover:bg-accent/60 flex w-full cursor-pointer items-center gap-2 rounded-md px-2 py-1.5 text-left transition-colors"
      onClick={onCollapse}
    >
      <span className={cn("rounded-full px-2 py-0.5 text-xs font-medium", color)}>{label}</span>
      <span className="text-muted-foreground text-xs tabular-nums" data-slot="board-column-count">
        {count}
      </span>
      {COLLAPSE_ICON}
    </button>
  );
}

/** The tooltip the collapsed columns of one board share; its payload is the strip's text. */
export type CollapsedTooltip = TooltipHandle<string>;

export const createCollapsedTooltip = (): CollapsedTooltip => createTooltipHandle<string>();

/**
 * The one tooltip of a board's collapsed columns, beside the strip the pointer is on: a tooltip
 * of each strip's own would be set up anew at every showing of the board.
 */
export function CollapsedColumnTooltip({ handle }: { handle: CollapsedTooltip }) {
  return (
    <Tooltip handle={handle}>
      {({ payload }) => <TooltipContent side="right">{payload}</TooltipContent>}
    </Tooltip>
  );
}

/** A collapsed column: a narrow strip that opens on a click and takes no drops. */
export function CollapsedColumn({
  status,
  count,
  tooltipHandle,
  onExpand,
}: {
  status: TaskStatus;
  count: number;
  /** The board's `CollapsedColumnTooltip`. */
  tooltipHandle: CollapsedTooltip;
  onExpand: () => void;
}) {
  const { label, color } = taskStatusConfig[status];
  const tooltip = `Expand ${label} (${count})`;
  return (
    <TooltipTrigger
      handle={tooltipHandle}
      payload={tooltip}
      render={
        <button
          type="button"
          data-slot="board-column-collapsed"
          data-status={status}
          aria-label={tooltip}
          aria-expanded="false"
          className="bg-muted/40 hover:bg-muted flex w-10 shrink-0 cursor-pointer flex-col items-center gap-2 rounded-lg py-2 transition-colors"
          onClick={onExpand}
        >
          {EXPAND_ICON}
          <span className="text-muted-foreground text-xs font-medium [writing-mode:vertical-rl]">
            {label}
          </span>
          {count > 0 && (
            <span
              className={cn(
                "min-w-5 rounded-full px-1 py-0.5 text-center text-2xs font-medium tabular-nums",
                color,
              )}
            >
              {count}
            </span>
          )}
        </button>
      }
    />
  );
}

export function AddTaskButton({ onClick }: { onClick: () => void }) {
  return (
    <button
      type="button"
      data-slot="board-add-task"
      className="text-muted-foreground hover:text-foreground hover:bg-accent/60 flex w-full cursor-pointer items-center gap-1.5 rounded-md px-2 py-1.5 text-xs transition-colors"
      onClick={onClick}
    >
      {ADD_ICON}
      Add task
    </button>
  );
}
