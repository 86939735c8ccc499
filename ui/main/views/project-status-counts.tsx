import type { Project, ProjectStatus } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { projectStatusConfig } from "../../shared/status/status-config";

export type ProjectStatusCountMap = Partial<Record<ProjectStatus, number>>;

const COUNT_ORDER: readonly ProjectStatus[] = [
  "blocked",
  "in-progress",
  "ready",
  "planning",
  "paused",
  "done",
];

/** Each status's number of projects; a project without status counts as planning. */
export function countProjectStatuses(projects: readonly Project[]): ProjectStatusCountMap {
  const counts: ProjectStatusCountMap = {};
  for (const project of projects) {
    const status = project.status ?? "planning";
    counts[status] = (counts[status] ?? 0) + 1;
  }
  return counts;
}

/** The statuses shown, in pill order, with their non-zero counts. */
export function statusCountEntries(counts: ProjectStatusCountMap): [ProjectStatus, number][] {
  return COUNT_ORDER.flatMap((status) => {
    const count = counts[status] ?? 0;
    return count > 0 ? [[status, count] as [ProjectStatus, number]] : [];
  });
}

/** One pill per status with projects: the count, and its label once the window is wide enough. */
export function ProjectStatusCounts({
  counts,
  className,
}: {
  counts: ProjectStatusCountMap;
  className?: string;
}) {
  return (
    <div data-slot="project-status-counts" className={cn("flex items-center gap-1.5", className)}>
      {statusCountEntries(counts).map(([status, count]) => (
        <span
          key={status}
          data-status={status}
          className={cn(
            "inline-flex items-center gap-1 rounded-full px-2 py-0.5 text-xs font-medium whitespace-nowrap",
            projectStatusConfig[status].color,
          )}
        >
          <span className="tabular-nums">{count}</span>
          <span className="hidden min-[40rem]:inline">{projectStatusConfig[status].label}</span>
        </span>
      ))}
    </div>
  );
}
