import { useState, type MouseEvent } from "react";
import type { Project, Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { ownContextMenu } from "../../shared/ui/events";
import { MaskIcon } from "../../shared/ui/mask-icon";
import { projectStatusConfig } from "../../shared/status/status-config";
import { isQuietProject, ProjectStatusIcon } from "../shell/project-progress";
import { emptyProjectDropId } from "./drag-ids";
import { EmptyDropTarget } from "./empty-drop-target";
import { SortableTaskList, type TaskRowCallbacks } from "./sortable-task-list";

export interface ProjectTaskGroupProps extends TaskRowCallbacks {
  project: Project;
  tasks: readonly Task[];
  completion: number;
  onOpenProject: () => void;
  onProjectContextMenu?: (event: MouseEvent) => void;
  onTasksReorder: (tasks: Task[]) => void;
}

/** The status badge of a project; a project without status shows as planning. */
export function ProjectStatusPill({ project }: { project: Project }) {
  const display = projectStatusConfig[project.status ?? "planning"];
  return (
    <span className={cn("shrink-0 rounded-full px-2 py-0.5 text-2xs font-medium", display.color)}>
      {display.label}
    </span>
  );
}

/** One project with its tasks, collapsible, inside an area view's drag context. */
export function ProjectTaskGroup({
  project,
  tasks,
  completion,
  onOpenProject,
  onProjectContextMenu,
  onTasksReorder,
  ...rows
}: ProjectTaskGroupProps) {
  const [expanded, setExpanded] = useState(true);
  return (
    <section data-slot="project-task-group" data-project-id={project.id} className="flex flex-col">
      <div
        role="button"
        aria-expanded={expanded}
        className="hover:bg-accent/50 flex h-9 cursor-pointer items-center gap-2 border-b px-1 select-none"
        onClick={() => setExpanded((open) => !open)}
        onDoubleClick={onOpenProject}
        onContextMenu={onProjectContextMenu && ownContextMenu(onProjectContextMenu)}
      >
        <MaskIcon
          name="chevron-right"
          className={cn(
            "text-muted-foreground size-4 shrink-0 transition-transform duration-200",
            expanded && "rotate-90",
          )}
        />
        <ProjectStatusIcon status={project.status} completion={completion} />
        <span
          className={cn(
            "min-w-0 flex-1 truncate text-sm font-semibold",
            isQuietProject(project.status) && "text-muted-foreground",
          )}
        >
          {project.title}
        </span>
        <ProjectStatusPill project={project} />
      </div>
      {expanded && (
        <div className="pt-1 pl-4">
          {tasks.length === 0 ? (
            <EmptyDropTarget
              dropId={emptyProjectDropId(project.id)}
              containerId={project.id}
              emptyText="No tasks in this project"
            />
          ) : (
            <SortableTaskList
              {...rows}
              tasks={tasks}
              projectId={project.id}
              onTasksReorder={onTasksReorder}
            />
          )}
        </div>
      )}
    </section>
  );
}
