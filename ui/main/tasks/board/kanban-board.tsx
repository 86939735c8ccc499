import { useDroppable } from "@dnd-kit/core";
import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useCallback, useMemo, useState, type ReactNode } from "react";
import type { Task, TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { boardColumnStatuses, taskStatusConfig } from "../../../shared/status/status-config";
import { BoardCard, useCardHandlers } from "./board-card";
import { BoardCardList } from "./board-card-list";
import {
  AddTaskButton,
  CollapsedColumn,
  CollapsedColumnTooltip,
  ColumnHeader,
  createCollapsedTooltip,
} from "./board-column";
import { BoardDragContext, useBoardDragPreview } from "./board-drag";
import {
  buildStatusColumns,
  columnDropId,
  type KanbanColumnData,
  type KanbanDropAction,
} from "./board-logic";

export interface KanbanBoardProps {
  /** The tasks to show, in display order (each column keeps this order). */
  tasks: readonly Task[];
  collapsedColumns: ReadonlySet<TaskStatus>;
  onColumnCollapseChange: (status: TaskStatus, collapsed: boolean) => void;
  /** A card dropped into another column; also the card's status menu and checkbox. */
  onTaskStatusChange: (taskId: string, status: TaskStatus) => void;
  /** A card dropped onto another card of its column: the column's tasks in their new order. */
  onTasksReorder: (status: TaskStatus, orderedTasks: Task[], swimlaneId?: string) => void;
  getTaskById: (id: string) => Task | undefined;
  /** When given, every open column has "Add task"; the new task's id opens its title field. */
  onCreateTask?: (status: TaskStatus) => string | Promise<string> | void | Promise<void>;
  onTaskTitleChange?: (taskId: string, title: string) => void;
  onTaskScheduledChange?: (taskId: string, date: string | null) => void;
  onTaskDueChange?: (taskId: string, date: string | null) => void;
  /** A click on a card. */
  onTaskEditClick?: (taskId: string) => void;
  onTaskContextMenu?: (task: Task) => void;
  /** The names a card shows: the project's, else the area's, from the task's references. */
  getProjectName?: (reference: string) => string | undefined;
  getAreaName?: (reference: string) => string | undefined;
  /** Given one, the name is a link; each gets the task's reference. */
  onProjectClick?: (reference: string) => void;
  onAreaClick?: (reference: string) => void;
}

/** The status board: one column per task status, cards moved between them by drag and drop. */
export function KanbanBoard(props: KanbanBoardProps) {
  const {
    tasks,
    collapsedColumns,
    onColumnCollapseChange,
    onTaskStatusChange,
    onTasksReorder,
    getTaskById,
    onCreateTask,
    onTaskTitleChange,
    getProjectName,
    getAreaName,
  } = props;
  const columns = useMemo(() => buildStatusColumns(tasks), [tasks]);
  const [editingTaskId, setEditingTaskId] = useState<string | null>(null);
  const [collapsedTooltip] = useState(createCollapsedTooltip);

  const handlers = useCardHandlers({
    onStatusChange: onTaskStatusChange,
    onTitleChange: onTaskTitleChange
      ? (taskId: string, title: string) => {
          // A title given ends the new task's edit.
          setEditingTaskId((current) => (current === taskId ? null : current));
          onTaskTitleChange(taskId, title);
        }
      : undefined,
    onScheduledChange: props.onTaskScheduledChange,
    onDueChange: props.onTaskDueChange,
    onEditClick: props.onTaskEditClick,
    onContextMenu: props.onTaskContextMenu,
    onProjectClick: props.onProjectClick,
    onAreaClick: props.onAreaClick,
  });

  const onDrop = useCallback(
    (actions: KanbanDropAction[]) => {
      for (const action of actions) {
        if (action.type === "status-change") onTaskStatusChange(action.taskId, action.status);
        else if (action.type === "reorder") onTasksReorder(action.status, action.tasks);
      }
    },
    [onTaskStatusChange, onTasksReorder],
  );

  const create = onCreateTask
    ? async (status: TaskStatus) => {
        const id = await onCreateTask(status);
        if (typeof id === "string") setEditingTaskId(id);
      }
    : undefined;

  const names = (task: Task) => ({
    projectName: (task.project && getProjectName?.(task.project)) || undefined,
    areaName: (task.area && getAreaName?.(task.area)) || undefined,
  });

  return (
    <BoardDragContext getTaskById={getTaskById} perStatus={columns} onDrop={onDrop}>
      {/* Columns and collapsed strips stretch to the row, so the board reads as one block. */}
      <div
        data-slot="kanban-board"
        data-board-row
        className="flex min-h-[400px] items-stretch gap-3 overflow-x-auto pb-2"
      >
        {boardColumnStatuses.map((status) =>
          collapsedColumns.has(status) ? (
            <CollapsedColumn
              tooltipHandle={collapsedTooltip}
              key={status}
              status={status}
              count={columns[status].length}
              onExpand={() => onColumnCollapseChange(status, false)}
            />
          ) : (
            <StatusColumn
              key={status}
              status={status}
              tasks={columns[status]}
              onCollapse={() => onColumnCollapseChange(status, true)}
              onCreate={create && (() => void create(status).catch(() => {}))}
            >
              <BoardCardList
                tasks={columns[status]}
                revealKey={editingTaskId}
                renderCard={(task) => (
                  <BoardCard
                    key={task.id}
                    id={task.id}
                    status={status}
                    task={task}
                    handlers={handlers}
                    editing={task.id === editingTaskId}
                    {...names(task)}
                  />
                )}
              />
            </StatusColumn>
          ),
        )}
      </div>
      <CollapsedColumnTooltip handle={collapsedTooltip} />
    </BoardDragContext>
  );
}

function StatusColumn({
  status,
  tasks,
  onCollapse,
  onCreate,
  children,
}: {
  status: TaskStatus;
  tasks: readonly Task[];
  onCollapse: () => void;
  onCreate?: () => void;
  children: ReactNode;
}) {
  const data: KanbanColumnData = useMemo(() => ({ type: "empty-column", status }), [status]);
  const { setNodeRef, isOver } = useDroppable({ id: columnDropId(status), data });
  const preview = useBoardDragPreview();
  const current = preview?.currentStatus === status;
  const empty = tasks.length === 0;
  const ids = useMemo(() => tasks.map((task) => task.id), [tasks]);
  return (
    <section
      data-slot="board-column"
      data-status={status}
      aria-label={taskStatusConfig[status].label}
      className={cn(
        "bg-muted/30 flex w-[var(--kanban-column-width)] shrink-0 flex-col gap-1 rounded-lg p-1.5",
        current && "ring-primary/60 ring-2",
      )}
    >
      <ColumnHeader status={status} count={tasks.length} onCollapse={onCollapse} />
      <div
        ref={setNodeRef}
        data-slot="board-column-body"
        className={cn(
          "flex min-h-[var(--kanban-column-min-height)] flex-col gap-1.5 rounded-md p-0.5 transition-colors",
          empty && isOver && "bg-primary/5",
        )}
      >
        <SortableContext items={ids} strategy={verticalListSortingStrategy}>
          {children}
        </SortableContext>
        {empty && (
          <div
            className={cn(
              "text-muted-foreground flex h-20 items-center justify-center rounded-md border border-dashed text-xs",
              isOver && "border-primary text-primary",
            )}
          >
            Drop tasks here
          </div>
        )}
      </div>
      {onCreate && <AddTaskButton onClick={onCreate} />}
    </section>
  );
}
