import { useCallback, useMemo } from "react";
import type { Task, TaskStatus } from "../../shared/bindings";
import { parseDateValue } from "../../shared/dates/dates";
import { useToday } from "../../shared/dates/use-today";
import { useEntityLookups, useVaultData } from "../data/lookups";
import { useCreateTask } from "../data/tasks";
import { useNavigationStore } from "../stores/navigation-store";
import { useViewMode } from "../stores/view-mode-store";
import { KanbanBoard } from "../tasks/board/kanban-board";
import { useKanbanCollapse, type BoardCollapse } from "../tasks/board/use-board-collapse";
import { dayKeyOf, type DayKey } from "../tasks/calendar/calendar-logic";
import { CalendarWeekGrid } from "../tasks/calendar/calendar-week-grid";
import { useCardCallbacks, type CardCallbacks } from "./board-callbacks";
import {
  entityOfReference,
  groupByStatus,
  joinStatusGroups,
  weekOf,
  weekTaskContext,
  weekTasks,
} from "./membership";
import { useKanbanColumnOrder } from "./order-resolvers";

const NO_DATES = { projectId: null, areaId: null, scheduled: null, due: null, deferUntil: null };

/**
 * The tasks scheduled or due this week, Monday to Sunday, on the week grid or on the status
 * board. The week follows the day, so after Sunday midnight the view shows the new week.
 */
export function ThisWeekView() {
  const { tasks, projects, areas } = useVaultData();
  const lookups = useEntityLookups();
  const { viewMode } = useViewMode("this-week");
  const { today, readToday } = useToday();
  const navigate = useNavigationStore((s) => s.navigate);
  const { mutateAsync: createTask } = useCreateTask();
  const cards = useCardCallbacks();
  // Above the mode switch, so that the collapsed columns outlast a look at the grid.
  const collapse = useKanbanCollapse();

  const now = useMemo(() => parseDateValue(today), [today]);
  const createOnDay = useCallback(
    async (day: DayKey) =>
      (await createTask({ ...NO_DATES, title: "", status: "ready", scheduled: day })).id,
    [createTask],
  );
  const getTaskContext = useCallback(
    (task: Task) => weekTaskContext(task, projects, areas),
    [projects, areas],
  );

  if (viewMode === "kanban")
    return <ThisWeekBoard now={now} readToday={readToday} cards={cards} collapse={collapse} />;
  return (
    <CalendarWeekGrid
      // A new week starts the grid afresh on its Monday.
      key={dayKeyOf(weekOf(now).start)}
      tasks={tasks}
      getTaskById={lookups.getTaskById}
      onTaskScheduleChange={cards.onTaskScheduledChange}
      onTaskStatusChange={cards.onTaskStatusChange}
      onTaskTitleChange={cards.onTaskTitleChange}
      onTaskDueChange={cards.onTaskDueChange}
      onTaskOpenDetail={cards.onTaskEditClick}
      onTaskContextMenu={cards.onTaskContextMenu}
      onCreateTask={createOnDay}
      getTaskContext={getTaskContext}
      onNavigateToProject={(id) => navigate({ type: "project", id })}
      onNavigateToArea={(id) => navigate({ type: "area", id })}
    />
  );
}

/** The week's tasks on the status board: picked and grouped only while the board is shown. */
function ThisWeekBoard({
  now,
  readToday,
  cards,
  collapse,
}: {
  now: Date;
  readToday: () => string;
  cards: CardCallbacks;
  collapse: BoardCollapse;
}) {
  const { tasks, projects, areas } = useVaultData();
  const lookups = useEntityLookups();
  const navigate = useNavigationStore((s) => s.navigate);
  const { mutateAsync: createTask } = useCreateTask();
  const groups = useMemo(() => groupByStatus(weekTasks(tasks, now)), [tasks, now]);
  const columns = useKanbanColumnOrder("this-week", groups);
  const boardTasks = useMemo(() => joinStatusGroups(columns.getOrderedTasksByStatus()), [columns]);

  // A task added on the board without a date would never show there: it is scheduled today.
  const createOnBoard = useCallback(
    async (status: TaskStatus) =>
      (await createTask({ ...NO_DATES, title: "", status, scheduled: readToday() })).id,
    [createTask, readToday],
  );
  const projectOf = (reference: string) => entityOfReference(projects, reference);
  const areaOf = (reference: string) => entityOfReference(areas, reference);

  return (
    <KanbanBoard
      tasks={boardTasks}
      collapsedColumns={collapse.collapsedColumns}
      onColumnCollapseChange={collapse.toggleColumn}
      {...cards}
      onTasksReorder={(status, reordered) => columns.setColumnOrder(status, reordered)}
      getTaskById={lookups.getTaskById}
      onCreateTask={createOnBoard}
      getProjectName={(reference) => projectOf(reference)?.title}
      getAreaName={(reference) => areaOf(reference)?.title}
      onProjectClick={(reference) => {
        const project = projectOf(reference);
        if (project) navigate({ type: "project", id: project.id });
      }}
      onAreaClick={(reference) => {
        const area = areaOf(reference);
        if (area) navigate({ type: "area", id: area.id });
      }}
    />
  );
}
