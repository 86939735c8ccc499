import { useCallback, useMemo, useState } from "react";
import { useEntityLookups } from "../data/lookups";
import { useViewMode } from "../stores/view-mode-store";
import { useSwimlaneCollapse } from "../tasks/board/use-board-collapse";
import { EmptyState } from "../tasks/empty-state";
import { AreaWorkBoard, AreaWorkList, useAreaWork } from "./area-work";
import { noAreaContents } from "./membership";
import { useViewDefault } from "./use-view-default";
import { ViewSection } from "./view-section";

/** What no area holds: the projects without an area with their tasks, and the loose tasks. */
export function NoAreaView() {
  const lookups = useEntityLookups();
  const contents = useMemo(() => noAreaContents(lookups), [lookups]);
  const { viewMode } = useViewMode("area");
  // Above the mode switch, so that the collapsed columns outlast a look at the list.
  const collapse = useSwimlaneCollapse();
  const [autoEditItemId, setAutoEditItemId] = useState<string | null>(null);
  const work = useAreaWork(
    {
      ownerKey: "orphan",
      projects: contents.projects,
      tasksByProject: contents.tasksByProject,
      looseTasks: contents.looseTasks,
      looseAreaId: null,
      looseAreaReference: null,
    },
    lookups,
  );
  useViewDefault(work.createLoose, setAutoEditItemId);
  const onAutoEditConsumed = useCallback(() => setAutoEditItemId(null), []);

  if (contents.projects.length === 0 && contents.looseTasks.length === 0)
    return (
      <EmptyState
        title="Everything has a home"
        description="All your projects and tasks are assigned to areas. Nice work!"
      />
    );
  const kanban = viewMode === "kanban";
  return (
    <ViewSection title={kanban ? "Tasks by Status" : "All Projects & Tasks"}>
      {kanban ? (
        <AreaWorkBoard
          work={work}
          projects={contents.projects}
          lookups={lookups}
          collapse={collapse}
          taskMenus={false}
        />
      ) : (
        <AreaWorkList
          work={work}
          projects={contents.projects}
          lookups={lookups}
          autoEditItemId={autoEditItemId}
          onAutoEditConsumed={onAutoEditConsumed}
          projectMenus={false}
        />
      )}
    </ViewSection>
  );
}
