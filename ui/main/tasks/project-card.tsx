import { CalendarIcon } from "lucide-react";
import type { MouseEvent } from "react";
import type { Project } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { ownContextMenu } from "../../shared/ui/events";
import { formatRelativeDate } from "../../shared/dates/dates";
import { ProgressRing } from "../shell/project-progress";
import { ProjectStatusPill } from "./project-task-group";

export interface ProjectCardProps {
  project: Project;
  completion: number;
  taskCount: number;
  completedTaskCount: number;
  onClick: () => void;
  onContextMenu: (event: MouseEvent) => void;
}

/** A project in the area view's grid: status, description, progress and end date. */
export function ProjectCard({
  project,
  completion,
  taskCount,
  completedTaskCount,
  onClick,
  onContextMenu,
}: ProjectCardProps) {
  const done = project.status === "done";
  return (
    <div
      role="button"
      data-slot="project-card"
      data-project-id={project.id}
      className={cn(
        "@container bg-card hover:border-foreground/20 flex cursor-pointer flex-col gap-2 rounded-lg border p-3 transition-shadow hover:shadow-md @xs:p-4",
        done && "opacity-60",
      )}
      onClick={onClick}
      onContextMenu={ownContextMenu(onContextMenu)}
    >
      <div className="flex min-w-0 items-start gap-2">
        <span
          className={cn(
            "min-w-0 flex-1 truncate text-sm font-semibold @xs:text-base",
            done && "text-muted-foreground line-through",
          )}
        >
          {project.title}
        </span>
        <ProjectStatusPill project={project} />
      </div>
      {project.description && (
        <p className="text-muted-foreground line-clamp-2 text-xs @xs:text-sm">
          {project.description}
        </p>
      )}
      {taskCount > 0 && (
        <div className="bg-muted h-1 overflow-hidden rounded-full">
          <div
            className="bg-entity-project h-full rounded-full transition-[width] duration-300"
            style={{ width: `${completion}%` }}
          />
        </div>
      )}
      <div className="text-muted-foreground flex items-center gap-3 text-xs">
        <span className="flex items-center gap-1.5 tabular-nums">
          <ProgressRing
            completion={completion}
            size={12}
            stroke={2}
            className="text-entity-project"
          />
          {completedTaskCount}/{taskCount}
        </span>
        {project.endDate && (
          <span className="flex items-center gap-1">
            <CalendarIcon className="size-3" aria-hidden="true" />
            {formatRelativeDate(project.endDate)}
          </span>
        )}
      </div>
    </div>
  );
}
