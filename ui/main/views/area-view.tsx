import { useCallback, useMemo, useState } from "react";
import { openProjectContextMenu } from "../commands/context-menu";
import { useEntityLookups, type EntityLookups } from "../data/lookups";
import { useNavigationStore } from "../stores/navigation-store";
import { useViewMode } from "../stores/view-mode-store";
import { useSwimlaneCollapse } from "../tasks/board/use-board-collapse";
import { CollapsibleNotes } from "../tasks/collapsible-notes";
import { EmptyState } from "../tasks/empty-state";
import { ProjectCard } from "../tasks/project-card";
import { AreaWorkBoard, AreaWorkList, useAreaWork } from "./area-work";
import { areaContents, type AreaContents } from "./membership";
import { useViewDefault } from "./use-view-default";
import { ViewSection } from "./view-section";

function ActiveProjects({ contents, lookups }: { contents: AreaContents; lookups: EntityLookups }) {
  const navigate = useNavigationStore((s) => s.navigate);
  return (
    <ViewSection title="Active Projects">
      <div className="grid grid-cols-1 gap-4 min-[40rem]:grid-cols-2 min-[64rem]:grid-cols-3">
        {contents.activeProjects.map((project) => {
          const counts = lookups.getTaskCounts(project.id);
          return (
            <ProjectCard
              key={project.id}
              project={project}
              completion={lookups.getProjectCompletion(project.id)}
              taskCount={counts.taskCount}
              completedTaskCount={counts.completedTaskCount}
              onClick={() => navigate({ type: "project", id: project.id })}
              onContextMenu={() => void openProjectContextMenu(project).catch(() => {})}
            />
          );
        })}
      </div>
    </ViewSection>
  );
}

function AreaBody({ contents, lookups }: { contents: AreaContents; lookups: EntityLookups }) {
  const { area } = contents;
  const { viewMode } = useViewMode("area");
  // Above the mode switch, so that the collapsed columns outlast a look at the list.
  const collapse = useSwimlaneCollapse();
  const [autoEditItemId, setAutoEditItemId] = useState<string | null>(null);
  const work = useAreaWork(
    {
      ownerKey: area.id,
      projects: contents.projects,
      tasksByProject: contents.tasksByProject,
      looseTasks: contents.looseTasks,
      // The vault writes a plain title as the wikilink, so the new task is a loose task here.
      looseAreaId: area.title,
      looseAreaReference: area.title ? `[[${area.title}]]` : null,
    },
    lookups,
  );
  useViewDefault(work.createLoose, setAutoEditItemId);
  const onAutoEditConsumed = useCallback(() => setAutoEditItemId(null), []);
  const kanban = viewMode === "kanban";

  return (
    <div className="flex flex-col gap-6">
      {contents.notes !== "" && <CollapsibleNotes notes={contents.notes} title="About this area" />}
      {contents.activeProjects.length > 0 && (
        <ActiveProjects contents={contents} lookups={lookups} />
      )}
      <ViewSection title={kanban ? "Tasks by Status" : "All Projects"}>
        {kanban ? (
          <AreaWorkBoard
            work={work}
            projects={contents.projects}
            lookups={lookups}
            collapse={collapse}
            taskMenus
          />
        ) : (
          <AreaWorkList
            work={work}
            projects={contents.projects}
            lookups={lookups}
            autoEditItemId={autoEditItemId}
            onAutoEditConsumed={onAutoEditConsumed}
            projectMenus
          />
        )}
        {!kanban && contents.projects.length === 0 && contents.looseTasks.length === 0 && (
          <EmptyState
            title="No projects or tasks"
            description="This area doesn't have any projects or tasks yet."
          />
        )}
      </ViewSection>
    </div>
  );
}

/** One area: its notes, its active projects as cards, and all of its work. */
export function AreaView({ areaId }: { areaId: string }) {
  const lookups = useEntityLookups();
  const contents = useMemo(() => areaContents(lookups, areaId), [lookups, areaId]);
  if (!contents)
    return (
      <EmptyState title="Area not found" description="This area may have been deleted or moved." />
    );
  return <AreaBody contents={contents} lookups={lookups} />;
}
