import { ChevronDown } from "lucide-react";
import type { ProjectStatus } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import {
  primaryProjectStatuses,
  projectStatusConfig,
  secondaryProjectStatuses,
} from "../../shared/status/status-config";
import { keepInside } from "../../shared/ui/events";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../../shared/ui/overlays";

const pill =
  "inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap";

export interface ProjectStatusBadgeProps {
  status: ProjectStatus;
  /** Without it the badge is a plain pill. */
  onStatusChange?: (status: ProjectStatus) => void;
}

/** A project's status as a coloured pill, which opens the status menu when it may be changed. */
export function ProjectStatusBadge({ status, onStatusChange }: ProjectStatusBadgeProps) {
  const current = projectStatusConfig[status];
  if (!onStatusChange)
    return (
      <span data-slot="project-status-badge" className={cn(pill, current.color)}>
        {current.label}
      </span>
    );

  const entry = (item: ProjectStatus) => (
    <DropdownMenuItem
      key={item}
      className={cn("px-1.5 py-1", item === status && "bg-accent")}
      onClick={(event) => {
        event.stopPropagation();
        onStatusChange(item);
      }}
    >
      <span className={cn(pill, projectStatusConfig[item].color)}>
        {projectStatusConfig[item].label}
      </span>
    </DropdownMenuItem>
  );

  return (
    <DropdownMenu>
      <DropdownMenuTrigger
        data-slot="project-status-badge"
        className={cn(
          pill,
          current.color,
          "group/badge cursor-pointer outline-none focus-visible:ring-2 focus-visible:ring-ring/50",
        )}
        onClick={keepInside}
        onPointerDown={keepInside}
      >
        {current.label}
        <ChevronDown
          className="size-3 opacity-60 transition-opacity group-hover/badge:opacity-40"
          aria-hidden="true"
        />
      </DropdownMenuTrigger>
      <DropdownMenuContent
        align="start"
        className="min-w-28"
        onClick={keepInside}
        onPointerDown={keepInside}
      >
        {primaryProjectStatuses.map(entry)}
        <DropdownMenuSeparator />
        {secondaryProjectStatuses.map(entry)}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
