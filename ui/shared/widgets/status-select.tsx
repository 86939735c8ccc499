import { useState } from "react";
import type { TaskStatus } from "../bindings";
import { cn } from "../cn";
import { keepInside } from "../ui/events";
import { maskIconElement } from "../ui/mask-icon";
import {
  primaryTaskStatuses,
  secondaryTaskStatuses,
  taskStatusDisplay,
  type StatusDisplay,
} from "../status/status-config";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../ui/overlays";

export interface StatusSelectProps {
  status: TaskStatus;
  /** Without it the status is a plain label. */
  onStatusChange?: (status: TaskStatus) => void;
  className?: string;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  /**
   * The menu is set up on the first press of the pill, not before: a board of hundreds of cards
   * would otherwise mount hundreds of menus that are never opened.
   */
  lazy?: boolean;
}

// Made once: every pill shows it.
const CHEVRON = maskIconElement("chevron-down", "size-3");

const pill =
  "inline-flex items-center gap-0.5 rounded-full px-2 py-0.5 text-2xs font-medium whitespace-nowrap";

function displayOf(status: string): StatusDisplay {
  return taskStatusDisplay(status) ?? { label: status, color: "bg-muted text-muted-foreground" };
}

/** A task's status as a coloured pill that, when it may be changed, opens the status menu. */
export function StatusSelect({
  status,
  onStatusChange,
  className,
  open,
  onOpenChange,
  lazy = false,
}: StatusSelectProps) {
  const [used, setUsed] = useState(!lazy);
  const current = displayOf(status);
  if (!onStatusChange) {
    return <span className={cn(pill, current.color, className)}>{current.label}</span>;
  }
  const triggerClassName = cn(
    pill,
    current.color,
    "cursor-pointer outline-none transition-opacity hover:opacity-80 focus-visible:ring-2 focus-visible:ring-ring/50",
    className,
  );
  const triggerContent = (
    <>
      {current.label}
      {CHEVRON}
    </>
  );
  if (!used) {
    return (
      <button
        type="button"
        data-slot="dropdown-menu-trigger"
        aria-haspopup="menu"
        aria-expanded={false}
        className={triggerClassName}
        onClick={(event) => {
          keepInside(event);
          setUsed(true);
          onOpenChange?.(true);
        }}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
      >
        {triggerContent}
      </button>
    );
  }

  const entry = (item: TaskStatus) => {
    const display = displayOf(item);
    return (
      <DropdownMenuItem
        key={item}
        className="px-1.5 py-1"
        onClick={(event) => {
          event.stopPropagation();
          onStatusChange(item);
          onOpenChange?.(false);
        }}
      >
        <span
          className={cn(
            pill,
            display.color,
            item === status && "ring-1 ring-current ring-offset-1 ring-offset-popover",
          )}
        >
          {display.label}
        </span>
      </DropdownMenuItem>
    );
  };

  return (
    <DropdownMenu
      // Set up by a press of the stand-in pill, the menu opens at once.
      defaultOpen={lazy && open === undefined}
      open={open}
      onOpenChange={onOpenChange && ((next) => onOpenChange(next))}
    >
      <DropdownMenuTrigger
        className={triggerClassName}
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
      >
        {triggerContent}
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align="start"
        className="min-w-28"
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
        onContextMenu={keepInside}
      >
        {primaryTaskStatuses.map(entry)}
        <DropdownMenuSeparator />
        {secondaryTaskStatuses.map(entry)}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
