/**
 * The work of an area view (an area's, or No Area's): its loose tasks and one group per
 * project, their orders, and what an add, a reorder or a move between them sends. The list
 * mode shows it in one drag context; the board mode shows it as lanes and keeps the same orders.
 */
import { ListTodo } from "lucide-react";
import { useCallback, useLayoutEffect, useMemo, useRef } from "react";
import type { Project, Task } from "../../shared/bindings";
import { openProjectContextMenu } from "../commands/context-menu";
import type { EntityLookups } from "../data/lookups";
import { taskUpdate, useCreateTask, useUpdateTask } from "../data/tasks";
import { applyDisplayOrder } from "../stores/display-order";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { KanbanSwimlaneBoard } from "../tasks/board/kanban-swimlane-board";
import { LOOSE_LANE_ID, mergeLaneOrder } from "../tasks/board/board-logic";
import type { BoardCollapse } from "../tasks/board/use-board-collapse";
import { CrossListDragContext } from "../tasks/cross-list-context";
import { looseTasksContainer } from "../tasks/drag-ids";
import { ProjectTaskGroup } from "../tasks/project-task-group";
import { rowsRenderedOutOfView } from "../tasks/sortable-task-list";
import { TaskSection } from "../tasks/task-section";
import { useMoveTask } from "../tasks/use-moves";
import { useRevealedCount } from "../tasks/progressive";
import { useTaskRowCallbacks } from "../tasks/use-task-row-callbacks";
import { useCardCallbacks } from "./board-callbacks";
import { insertAfter, useAreaTaskOrder } from "./order-resolvers";
import { insertBefore } from "./today-order";

export interface AreaWorkInput {
  /** The key of the loose tasks' stored order and container: the area id, or "orphan". */
  ownerKey: string;
  projects: readonly Project[];
  /** Each project's tasks in the order of the cached list. */
  tasksByProject: Readonly<Record<string, readonly Task[]>>;
  looseTasks: readonly Task[];
  /** The area a new loose task is given: the area's plain title, or null. */
  looseAreaId: string | null;
  /** The area reference a task moved into the loose tasks is given, or null to leave it. */
  looseAreaReference: string | null;
}

const idOf = (task: Pick<Task, "id">) => task.id;
const wikilink = (title: string) => `[[${title}]]`;

export function useAreaWork(input: AreaWorkInput, lookups: EntityLookups) {
  const { ownerKey, projects, tasksByProject, looseAreaId, looseAreaReference } = input;
  const looseContainerId = looseTasksContainer(ownerKey);
  const looseOrder = useAreaTaskOrder(ownerKey, input.looseTasks);
  const looseTasks = looseOrder.getOrderedTasks();
  const storedProjectOrders = useDisplayOrderStore((s) => s.projectTaskOrder);
  const setAreaTaskOrder = useDisplayOrderStore((s) => s.setAreaTaskOrder);
  const setProjectTaskOrder = useDisplayOrderStore((s) => s.setProjectTaskOrder);
  const { mutateAsync: createTask } = useCreateTask();
  const moveTo = useMoveTask();

  const orderedByProject = useMemo(() => {
    const ordered: Record<string, Task[]> = {};
    for (const project of projects)
      ordered[project.id] = applyDisplayOrder(
        tasksByProject[project.id] ?? [],
        storedProjectOrders?.[project.id],
        idOf,
      );
    return ordered;
  }, [projects, tasksByProject, storedProjectOrders]);

  const containers = useMemo<Record<string, Task[]>>(
    () => ({ ...orderedByProject, [looseContainerId]: looseTasks }),
    [orderedByProject, looseContainerId, looseTasks],
  );

  // What is shown when an add's answer or a drop arrives, which may be after other changes.
  const latest = useRef({ containers, lookups });
  useLayoutEffect(() => {
    latest.current = { containers, lookups };
  });
  const shownIds = (containerId: string) =>
    (latest.current.containers[containerId] ?? []).map(idOf);

  const storeOrder = useCallback(
    (containerId: string, ids: string[]) => {
      if (containerId === looseContainerId) setAreaTaskOrder(ownerKey, ids);
      else setProjectTaskOrder(containerId, ids);
    },
    [looseContainerId, ownerKey, setAreaTaskOrder, setProjectTaskOrder],
  );

  const createIn = useCallback(
    async (containerId: string, afterTaskId: string | null) => {
      const project =
        containerId === looseContainerId
          ? null
          : latest.current.lookups.getProjectById(containerId);
      if (containerId !== looseContainerId && !project) return undefined;
      const task = await createTask({
        title: "",
        status: "ready",
        projectId: project ? project.title : null,
        areaId: project ? project.area || null : looseAreaId,
        scheduled: null,
        due: null,
        deferUntil: null,
      });
      storeOrder(containerId, insertAfter(shownIds(containerId), task.id, afterTaskId));
      return task.id;
    },
    [createTask, looseContainerId, looseAreaId, storeOrder],
  );
  const createLoose = useCallback(
    (afterTaskId: string | null) => createIn(looseContainerId, afterTaskId),
    [createIn, looseContainerId],
  );

  const reorder = useCallback(
    (containerId: string, tasks: readonly Pick<Task, "id">[]) =>
      storeOrder(containerId, tasks.map(idOf)),
    [storeOrder],
  );

  /** The reference changes that put a task into a container: the loose tasks or a project. */
  const moveFields = useCallback(
    (containerId: string) => {
      if (containerId === looseContainerId) return { project: "", area: looseAreaReference };
      const project = latest.current.lookups.getProjectById(containerId);
      return project ? { project: wikilink(project.title) } : null;
    },
    [looseContainerId, looseAreaReference],
  );

  const moveTask = useCallback(
    (taskId: string, source: string, target: string, insertBeforeId: string | null) => {
      // A project gone from the cache meanwhile takes nothing.
      const fields = moveFields(target);
      if (!fields) return;
      void moveTo(taskUpdate(taskId, fields), () => {
        storeOrder(
          source,
          shownIds(source).filter((id) => id !== taskId),
        );
        storeOrder(target, insertBefore(shownIds(target), taskId, insertBeforeId));
      });
    },
    [moveFields, moveTo, storeOrder],
  );

  return {
    looseContainerId,
    looseTasks,
    orderedByProject,
    containers,
    createIn,
    createLoose,
    reorder,
    moveTask,
    moveFields,
    storeOrder,
    shownIds,
  };
}

export type AreaWork = ReturnType<typeof useAreaWork>;

export interface AreaWorkListProps {
  work: AreaWork;
  projects: readonly Project[];
  lookups: EntityLookups;
  autoEditItemId: string | null;
  onAutoEditConsumed: () => void;
  /** Whether a group's header opens the project's context menu. */
  projectMenus: boolean;
}

/** About the rows a view shows at once (and more than its region's height holds). */
const ROWS_AT_ONCE = 60;
/** A long list renders only the rows near view, whatever its length. */
const LOOSE_ROWS_AT_MOST = 30;

/**
 * How many project groups fill the first render: those whose rows, after the loose tasks, fit in
 * about a screenful and a half (at least one); the others follow after the first paint. A long
 * group counts only the rows it renders.
 */
export function groupsAtOnce(looseCount: number, groupSizes: readonly number[]): number {
  let rows = Math.min(looseCount, LOOSE_ROWS_AT_MOST) + 1;
  let groups = 0;
  for (const size of groupSizes) {
    rows += rowsRenderedOutOfView(size) + 1;
    if (groups > 0 && rows > ROWS_AT_ONCE) break;
    groups += 1;
  }
  return groups;
}

/** The list mode: "Loose Tasks", then one group per project, in one drag context. */
export function AreaWorkList({
  work,
  projects,
  lookups,
  autoEditItemId,
  onAutoEditConsumed,
  projectMenus,
}: AreaWorkListProps) {
  const rows = useTaskRowCallbacks();
  const navigate = useNavigationStore((s) => s.navigate);
  const { reorder, createIn, looseContainerId } = work;
  const createLoose = work.createLoose;
  const shownGroups = useRevealedCount(
    projects.length,
    groupsAtOnce(
      work.looseTasks.length,
      projects.map((project) => work.orderedByProject[project.id]?.length ?? 0),
    ),
    4,
  );
  return (
    <CrossListDragContext
      tasksByProject={work.containers}
      onTaskMove={work.moveTask}
      onTasksReorder={reorder}
      getTaskById={lookups.getTaskById}
    >
      <div className="flex flex-col gap-3">
        <TaskSection
          sectionId={looseContainerId}
          title="Loose Tasks"
          icon={ListTodo}
          tasks={work.looseTasks}
          onTasksReorder={(tasks) => reorder(looseContainerId, tasks)}
          useExternalDnd
          onCreateTask={createLoose}
          autoEditItemId={autoEditItemId}
          onAutoEditConsumed={onAutoEditConsumed}
          {...rows}
        />
        {projects.slice(0, shownGroups).map((project) => (
          <ProjectTaskGroup
            key={project.id}
            project={project}
            tasks={work.orderedByProject[project.id] ?? []}
            completion={lookups.getProjectCompletion(project.id)}
            onOpenProject={() => navigate({ type: "project", id: project.id })}
            onProjectContextMenu={
              projectMenus ? () => void openProjectContextMenu(project).catch(() => {}) : undefined
            }
            onTasksReorder={(tasks) => reorder(project.id, tasks)}
            onCreateTask={(afterTaskId) => createIn(project.id, afterTaskId)}
            {...rows}
          />
        ))}
      </div>
    </CrossListDragContext>
  );
}

export interface AreaWorkBoardProps {
  work: AreaWork;
  projects: readonly Project[];
  lookups: EntityLookups;
  collapse: BoardCollapse;
  /** Whether a card opens the task's context menu. */
  taskMenus: boolean;
}

/**
 * The board mode: the loose tasks and each project as lanes across the status columns. A
 * reorder covers one lane and one status; merged into the lane's whole order, it is the order
 * the list shows too.
 */
export function AreaWorkBoard({
  work,
  projects,
  lookups,
  collapse,
  taskMenus,
}: AreaWorkBoardProps) {
  const { onTaskContextMenu, ...cards } = useCardCallbacks();
  const navigate = useNavigationStore((s) => s.navigate);
  const { mutate: updateTask } = useUpdateTask();
  const { looseContainerId, moveFields, storeOrder } = work;

  const containerOf = (laneId: string) => (laneId === LOOSE_LANE_ID ? looseContainerId : laneId);
  const onTaskProjectChange = (taskId: string, laneId: string) => {
    const fields = moveFields(containerOf(laneId));
    if (fields) updateTask(taskUpdate(taskId, fields));
  };
  const onTasksReorder = (laneId: string, _status: string, laneTasks: Task[]) => {
    const container = containerOf(laneId);
    const full = work.containers[container] ?? [];
    storeOrder(container, mergeLaneOrder(full, laneTasks).map(idOf));
  };

  return (
    <KanbanSwimlaneBoard
      projects={projects}
      tasksByProject={work.orderedByProject}
      areaDirectTasks={work.looseTasks}
      collapsedColumns={collapse.collapsedColumns}
      onColumnCollapseChange={collapse.toggleColumn}
      {...cards}
      onTaskContextMenu={taskMenus ? onTaskContextMenu : undefined}
      onTaskProjectChange={onTaskProjectChange}
      onTasksReorder={onTasksReorder}
      getTaskById={lookups.getTaskById}
      onProjectClick={(projectId) => navigate({ type: "project", id: projectId })}
    />
  );
}
