import { useDroppable } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { ExternalLink } from "lucide-react";
import { useCallback, useMemo, useState, type ReactNode } from "react";
import type { Project, Task, TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { swimlaneColumnStatuses, taskStatusConfig } from "../../../shared/status/status-config";
import { BoardCard, useCardHandlers, type CardHandlers } from "./board-card";
import { BoardCardList } from "./board-card-list";
import {
  CollapsedColumn,
  CollapsedColumnTooltip,
  ColumnHeader,
  createCollapsedTooltip,
} from "./board-column";
import { BoardDragContext, useBoardDragPreview } from "./board-drag";
import {
  buildSwimlaneBoard,
  laneDropId,
  LOOSE_LANE_ID,
  swimlaneCardId,
  type KanbanDropAction,
  type KanbanLaneData,
  type Swimlane,
} from "./board-logic";

export interface KanbanSwimlaneBoardProps {
  /** One lane each, in this order. */
  projects: readonly Project[];
  /** Project id to that project's tasks in lane order; other keys are ignored. */
  tasksByProject: Readonly<Record<string, readonly Task[]>>;
  /** The tasks without a project, in lane order. */
  areaDirectTasks?: readonly Task[];
  collapsedColumns: ReadonlySet<TaskStatus>;
  onColumnCollapseChange: (status: TaskStatus, collapsed: boolean) => void;
  onTaskStatusChange: (taskId: string, status: TaskStatus) => void;
  /** A card dropped into another lane: a project's id or `LOOSE_LANE_ID`. */
  onTaskProjectChange: (taskId: string, swimlaneId: string) => void;
  /** A card dropped onto another card of its lane: that lane's cards of the column, reordered. */
  onTasksReorder: (swimlaneId: string, status: TaskStatus, laneTasks: Task[]) => void;
  getTaskById: (id: string) => Task | undefined;
  onTaskTitleChange?: (taskId: string, title: string) => void;
  onTaskScheduledChange?: (taskId: string, date: string | null) => void;
  onTaskDueChange?: (taskId: string, date: string | null) => void;
  onTaskEditClick?: (taskId: string) => void;
  onTaskContextMenu?: (task: Task) => void;
  /** When given, each project lane has "Go to project". */
  onProjectClick?: (projectId: string) => void;
}

/**
 * The swimlane board: a column per open status, each divided into the "Loose Tasks" lane and
 * one lane per project. A drop onto another lane changes the task's project, onto another
 * column its status. A task whose reference names two of the projects stands in the first.
 */
export function KanbanSwimlaneBoard(props: KanbanSwimlaneBoardProps) {
  const {
    projects,
    tasksByProject,
    areaDirectTasks,
    collapsedColumns,
    onColumnCollapseChange,
    onTaskStatusChange,
    onTaskProjectChange,
    onTasksReorder,
    getTaskById,
    onProjectClick,
  } = props;
  const board = useMemo(
    () => buildSwimlaneBoard(projects, tasksByProject, areaDirectTasks),
    [projects, tasksByProject, areaDirectTasks],
  );

  const handlers = useCardHandlers({
    onStatusChange: onTaskStatusChange,
    onTitleChange: props.onTaskTitleChange,
    onScheduledChange: props.onTaskScheduledChange,
    onDueChange: props.onTaskDueChange,
    onEditClick: props.onTaskEditClick,
    onContextMenu: props.onTaskContextMenu,
  });

  const onDrop = useCallback(
    (actions: KanbanDropAction[]) => {
      for (const action of actions) {
        if (action.type === "lane-change") onTaskProjectChange(action.taskId, action.swimlaneId);
        else if (action.type === "status-change") onTaskStatusChange(action.taskId, action.status);
        else if (action.swimlaneId !== null)
          onTasksReorder(action.swimlaneId, action.status, action.tasks);
      }
    },
    [onTaskProjectChange, onTaskStatusChange, onTasksReorder],
  );

  const nothing = board.loose === null && board.projectLanes.length === 0;
  const [collapsedTooltip] = useState(createCollapsedTooltip);

  return (
    <BoardDragContext
      getTaskById={getTaskById}
      perStatus={board.perStatus}
      laneOfTask={board.laneOfTask}
      onDrop={onDrop}
    >
      <div
        data-slot="kanban-swimlane-board"
        data-board-row
        className="flex min-h-[400px] items-stretch gap-3 overflow-x-auto pb-2"
      >
        {swimlaneColumnStatuses.map((status) => {
          const count = board.perStatus[status].length;
          if (collapsedColumns.has(status))
            return (
              <CollapsedColumn
                tooltipHandle={collapsedTooltip}
                key={status}
                status={status}
                count={count}
                onExpand={() => onColumnCollapseChange(status, false)}
              />
            );
          const loose = board.loose && board.loose.cells[status].length > 0 ? board.loose : null;
          return (
            <SwimlaneColumn
              key={status}
              status={status}
              count={count}
              onCollapse={() => onColumnCollapseChange(status, true)}
            >
              {nothing && (
                <p className="text-muted-foreground px-2 py-6 text-center text-xs">No projects</p>
              )}
              {loose && <Lane lane={loose} status={status} handlers={handlers} />}
              {board.projectLanes.map((lane) => (
                <Lane
                  key={lane.id}
                  lane={lane}
                  status={status}
                  handlers={handlers}
                  onGoToProject={onProjectClick && (() => onProjectClick(lane.id))}
                />
              ))}
            </SwimlaneColumn>
          );
        })}
      </div>
      <CollapsedColumnTooltip handle={collapsedTooltip} />
    </BoardDragContext>
  );
}

function SwimlaneColumn({
  status,
  count,
  onCollapse,
  children,
}: {
  status: TaskStatus;
  count: number;
  onCollapse: () => void;
  children: ReactNode;
}) {
  const preview = useBoardDragPreview();
  return (
    <section
      data-slot="board-column"
      data-status={status}
      aria-label={taskStatusConfig[status].label}
      className={cn(
        "bg-muted/30 flex w-80 shrink-0 flex-col gap-1 rounded-lg p-1.5",
        preview?.currentStatus === status && "ring-primary/60 ring-2",
      )}
    >
      <ColumnHeader status={status} count={count} onCollapse={onCollapse} />
      <div className="flex min-h-[var(--kanban-column-min-height)] flex-col gap-2">{children}</div>
    </section>
  );
}

function Lane({
  lane,
  status,
  handlers,
  onGoToProject,
}: {
  lane: Swimlane;
  status: TaskStatus;
  handlers: CardHandlers;
  onGoToProject?: () => void;
}) {
  const tasks = lane.cells[status];
  const data: KanbanLaneData = useMemo(
    () => ({ type: "empty-swimlane", status, swimlaneId: lane.id }),
    [status, lane.id],
  );
  const { setNodeRef, isOver } = useDroppable({ id: laneDropId(status, lane.id), data });
  const preview = useBoardDragPreview();
  const current = preview?.currentStatus === status && preview.currentSwimlaneId === lane.id;
  const ids = useMemo(() => tasks.map((task) => swimlaneCardId(lane.id, task.id)), [tasks, lane]);
  const isLoose = lane.id === LOOSE_LANE_ID;
  const title = isLoose ? "Loose Tasks" : (lane.project?.title ?? "");
  return (
    <div
      data-slot="board-lane"
      data-lane={lane.id}
      aria-label={title}
      className={cn("flex flex-col gap-1 rounded-md transition-colors", current && "bg-primary/5")}
    >
      <div
        className={cn(
          "text-muted-foreground flex min-h-6 items-center gap-1.5 rounded-sm px-1.5 text-xs font-medium",
          isLoose && "bg-muted italic",
        )}
      >
        <span className="min-w-0 truncate">{title}</span>
        {tasks.length > 0 && <span className="tabular-nums">{tasks.length}</span>}
        {onGoToProject && (
          <button
            type="button"
            title="Go to project"
            aria-label="Go to project"
            className="hover:text-foreground hover:bg-accent ml-auto flex size-5 cursor-pointer items-center justify-center rounded-sm"
            onClick={onGoToProject}
          >
            <ExternalLink className="size-3" aria-hidden="true" />
          </button>
        )}
      </div>
      <div ref={setNodeRef} className="flex flex-col gap-1.5">
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          <BoardCardList
            tasks={tasks}
            keyOf={(task) => swimlaneCardId(lane.id, task.id)}
            renderCard={(task, i) => (
              <BoardCard
                key={ids[i]}
                id={ids[i]}
                task={task}
                status={status}
                swimlaneId={lane.id}
                handlers={handlers}
              />
            )}
          />
        </SortableContext>
        {tasks.length === 0 && (
          <div
            className={cn(
              "border-border/70 flex h-7 items-center justify-center rounded-md border border-dashed text-2xs transition-colors",
              isOver && "border-primary bg-primary/10 text-primary",
            )}
          >
            {isOver ? "Drop here" : null}
          </div>
        )}
      </div>
    </div>
  );
}
