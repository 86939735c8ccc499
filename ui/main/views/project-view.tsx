import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { Project, TaskStatus } from "../../shared/bindings";
import { useEntityLookups, useVaultData } from "../data/lookups";
import { useCreateTask } from "../data/tasks";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useViewMode } from "../stores/view-mode-store";
import { KanbanBoard } from "../tasks/board/kanban-board";
import { useKanbanCollapse } from "../tasks/board/use-board-collapse";
import { CollapsibleNotes } from "../tasks/collapsible-notes";
import { projectViewContainer } from "../tasks/drag-ids";
import { EmptyState } from "../tasks/empty-state";
import { TaskList } from "../tasks/sortable-task-list";
import { useTaskRowCallbacks } from "../tasks/use-task-row-callbacks";
import { useCardCallbacks } from "./board-callbacks";
import { entityNotes, entityOfReference, groupByStatus, joinStatusGroups } from "./membership";
import { insertAfter, useKanbanColumnOrder, useProjectTaskOrder } from "./order-resolvers";
import { useViewDefault } from "./use-view-default";
import { ViewSection } from "./view-section";

function ProjectBody({ project }: { project: Project }) {
  const lookups = useEntityLookups();
  const { areas } = useVaultData();
  const tasks = useMemo(() => lookups.getTasksByProjectId(project.id), [lookups, project.id]);
  const order = useProjectTaskOrder(project.id, tasks);
  const orderedTasks = order.getOrderedTasks();
  const rows = useTaskRowCallbacks();
  const { viewMode } = useViewMode("project");
  const { mutateAsync: createTask } = useCreateTask();
  const cards = useCardCallbacks();
  // Above the mode switch, so that the collapsed columns outlast a look at the list.
  const collapse = useKanbanCollapse();
  const groups = useMemo(() => groupByStatus(tasks), [tasks]);
  const columns = useKanbanColumnOrder(`project-${project.id}`, groups);
  const boardTasks = useMemo(() => joinStatusGroups(columns.getOrderedTasksByStatus()), [columns]);
  const setProjectTaskOrder = useDisplayOrderStore((s) => s.setProjectTaskOrder);
  const [autoEditItemId, setAutoEditItemId] = useState<string | null>(null);

  // The order shown when an add's answer arrives, which may be after other changes.
  const shownIds = useRef(order.orderedIds);
  useLayoutEffect(() => {
    shownIds.current = order.orderedIds;
  });

  const { id, title, area } = project;
  const createInProject = useCallback(
    (status: TaskStatus) =>
      createTask({
        title: "",
        status,
        // The vault writes the title as the wikilink; the area goes on as the project holds it.
        projectId: title,
        areaId: area || null,
        scheduled: null,
        due: null,
        deferUntil: null,
      }),
    [createTask, title, area],
  );
  const onCreateTask = useCallback(
    async (afterTaskId: string | null) => {
      const task = await createInProject("ready");
      setProjectTaskOrder(id, insertAfter(shownIds.current, task.id, afterTaskId));
      setAutoEditItemId(task.id);
      return task.id;
    },
    [createInProject, id, setProjectTaskOrder],
  );
  useViewDefault(onCreateTask, setAutoEditItemId);
  const onAutoEditConsumed = useCallback(() => setAutoEditItemId(null), []);
  const notes = entityNotes(project);

  return (
    <div className="flex flex-col gap-6">
      {notes !== "" && <CollapsibleNotes notes={notes} />}
      <ViewSection title="Tasks">
        {viewMode === "kanban" ? (
          <KanbanBoard
            tasks={boardTasks}
            collapsedColumns={collapse.collapsedColumns}
            onColumnCollapseChange={collapse.toggleColumn}
            {...cards}
            onTasksReorder={(status, reordered) => columns.setColumnOrder(status, reordered)}
            getTaskById={lookups.getTaskById}
            onCreateTask={async (status) => (await createInProject(status)).id}
            getAreaName={(reference) => entityOfReference(areas, reference)?.title}
          />
        ) : orderedTasks.length === 0 ? (
          <EmptyState
            title="No tasks yet"
            description="Press ⌘N to create a task in this project."
          />
        ) : (
          <TaskList
            tasks={orderedTasks}
            projectId={projectViewContainer(project.id)}
            inSightAtFirst
            onTasksReorder={order.setOrder}
            onCreateTask={onCreateTask}
            autoEditItemId={autoEditItemId}
            onAutoEditConsumed={onAutoEditConsumed}
            {...rows}
          />
        )}
      </ViewSection>
    </div>
  );
}

/** One project: its notes and its tasks. */
export function ProjectView({ projectId }: { projectId: string }) {
  const lookups = useEntityLookups();
  const project = lookups.getProjectById(projectId);
  if (!project)
    return (
      <EmptyState
        title="Project not found"
        description="This project may have been deleted or moved."
      />
    );
  return <ProjectBody project={project} />;
}
