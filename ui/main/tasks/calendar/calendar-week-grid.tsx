import { DndContext, DragOverlay, useDroppable } from "@dnd-kit/core";
import { addDays, format, isWeekend } from "date-fns";
import { memo, useCallback, useMemo, useState } from "react";
import type { Task, TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { todayValue } from "../../../shared/dates/dates";
import { MaskIcon } from "../../../shared/ui/mask-icon";
import { BoardCardList } from "../board/board-card-list";
import { scrollParentOf } from "../sortable-task-list";
import { FullTaskItem, TaskItem } from "../task-item";
import { useLatestOptionalHandlers } from "../use-latest-handlers";
import {
  calendarCardVariant,
  dayDropId,
  dayKeyOf,
  dueTasksByDay,
  mondayOf,
  placeTasks,
  weekGridDays,
  type CalendarDayData,
  type DayKey,
} from "./calendar-logic";
import { CalendarHeader, useCalendarCard } from "./calendar-parts";
import { cardDropsOn, pointerNearestCorners, useCalendarDnd } from "./use-calendar-dnd";
import { useDayTaskOrder } from "./use-day-task-order";
import { dragAccessibility } from "../drag-announcements";

/** The names a week card shows and the ids its name leads to; each may be missing. */
export interface TaskContext {
  projectName?: string;
  areaName?: string;
  projectId?: string;
  areaId?: string;
}

export interface CalendarWeekGridProps {
  /** All tasks; the grid shows those placed on (or due on) its days. */
  tasks: readonly Task[];
  getTaskById: (id: string) => Task | undefined;
  /** A card dropped onto another day, or its date button: a day, or null when cleared. */
  onTaskScheduleChange: (taskId: string, day: DayKey | null) => Promise<boolean> | void;
  onTaskStatusChange: (taskId: string, status: TaskStatus) => void;
  onTaskTitleChange: (taskId: string, title: string) => void;
  /** A picked due day, or null when cleared. */
  onTaskDueChange: (taskId: string, day: DayKey | null) => void;
  onTaskOpenDetail?: (taskId: string) => void;
  onTaskContextMenu?: (task: Task) => void;
  /** When given, each day has "+"; the new card opens its title for editing. */
  onCreateTask?: (day: DayKey) => string | Promise<string> | void | Promise<void>;
  getTaskContext: (task: Task) => TaskContext;
  onNavigateToProject?: (projectId: string) => void;
  onNavigateToArea?: (areaId: string) => void;
}

/**
 * More cards than a day's column shows in the view's height: a day holding this many renders
 * only the cards near view.
 */
const LONG_DAY = 10;

/**
 * A week card's usual height with its gap: its title and dates wrap in a day's narrow column,
 * to more than twice a board card's. Taken short, the first render holds cards that the
 * measurement then drops.
 */
const WEEK_CARD_HEIGHT_PX = 170;

/**
 * Where a day's first card stands below the window's top: under the window's title bar, the
 * view's header, the calendar's header and the day's own. Counted from the window's top, the
 * first render would hold cards below the fold that the measurement then drops.
 */
const WEEK_CARDS_TOP_PX = 187;

/**
 * Cards rendered below a long day's visible part: seven columns of the tall cards make each one
 * past the fold cost seven, and a scroll renders the next ones before they come into sight.
 */
const WEEK_OVERSCAN = 1;

interface ColumnHandlers {
  openDetail?: (taskId: string) => void;
  contextMenu?: (task: Task) => void;
  status: (taskId: string, status: TaskStatus) => void;
  title: (taskId: string, title: string) => void;
  scheduled: (taskId: string, day: DayKey | null) => void;
  due: (taskId: string, day: DayKey | null) => void;
  create?: (day: DayKey) => void;
  context: (task: Task) => TaskContext;
  toProject?: (projectId: string) => void;
  toArea?: (areaId: string) => void;
}

/**
 * One week, Monday to Sunday, as seven day columns under sticky headers, with each day's due
 * tasks at its foot; cards dragged between days reschedule.
 */
export function CalendarWeekGrid(props: CalendarWeekGridProps) {
  const { tasks, getTaskById, onCreateTask, onTaskTitleChange } = props;
  const [monday, setMonday] = useState(() => mondayOf(new Date()));
  const days = useMemo(() => weekGridDays(monday), [monday]);
  const dayKeys = useMemo(() => days.map(dayKeyOf), [days]);
  const placed = useMemo(() => placeTasks(tasks, dayKeys), [tasks, dayKeys]);
  const due = useMemo(() => dueTasksByDay(tasks, dayKeys), [tasks, dayKeys]);
  const tasksOfDay = useCallback((day: DayKey) => placed.get(day) ?? [], [placed]);
  const dayOrder = useDayTaskOrder(tasks, dayKeys, tasksOfDay);
  const dnd = useCalendarDnd({
    getTaskById,
    dayOrder,
    onTaskScheduleChange: props.onTaskScheduleChange,
  });
  const [editingTaskId, setEditingTaskId] = useState<string | null>(null);
  const today = todayValue();

  const handlers: ColumnHandlers = useLatestOptionalHandlers({
    openDetail: props.onTaskOpenDetail,
    contextMenu: props.onTaskContextMenu,
    status: props.onTaskStatusChange,
    title: (taskId: string, title: string) => {
      // A title given ends the new task's edit.
      setEditingTaskId((current) => (current === taskId ? null : current));
      onTaskTitleChange(taskId, title);
    },
    scheduled: props.onTaskScheduleChange,
    due: props.onTaskDueChange,
    create:
      onCreateTask &&
      ((day: DayKey) => {
        void (async () => {
          const id = await onCreateTask(day);
          if (typeof id === "string") setEditingTaskId(id);
        })().catch(() => {});
      }),
    context: props.getTaskContext,
    toProject: props.onNavigateToProject,
    toArea: props.onNavigateToArea,
  });

  const dragged = dnd.dragState?.task;
  return (
    <DndContext
      accessibility={dragAccessibility}
      sensors={dnd.sensors}
      collisionDetection={pointerNearestCorners}
      onDragStart={dnd.handleDragStart}
      onDragOver={dnd.handleDragOver}
      onDragEnd={dnd.handleDragEnd}
      onDragCancel={dnd.handleDragCancel}
    >
      <div data-slot="calendar-week-grid" className="flex min-w-0 flex-col">
        <CalendarHeader
          title={format(monday, "MMMM yyyy")}
          unit="week"
          onToday={() => setMonday(mondayOf(new Date()))}
          onPrevious={() => setMonday((m) => addDays(m, -7))}
          onNext={() => setMonday((m) => addDays(m, 7))}
        />
        {/* Columns narrower than a card would cut it: the view scrolls sideways instead. */}
        <div className="grid min-w-[49rem] grid-cols-7 border-l">
          {days.map((date, i) => {
            const day = dayKeys[i];
            const shown = dayOrder.getOrderedTasks(day, tasksOfDay(day));
            return (
              <WeekDayColumn
                key={day}
                day={day}
                date={date}
                isToday={day === today}
                today={today}
                isOver={dnd.dragState?.currentOverDate === day}
                cardDrops={cardDropsOn(dnd.dragState, day)}
                tasks={shown}
                due={due.get(day) ?? []}
                editingTaskId={editingTaskId}
                canCreate={onCreateTask !== undefined}
                handlers={handlers}
              />
            );
          })}
        </div>
      </div>
      <DragOverlay dropAnimation={dnd.dropAnimation}>
        {dragged ? (
          <TaskItem
            task={dragged}
            variant={calendarCardVariant(dragged, today)}
            className="max-w-[280px] shadow-xl"
          />
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}

const WeekDayColumn = memo(function WeekDayColumn({
  day,
  date,
  isToday,
  today,
  isOver,
  cardDrops,
  tasks,
  due,
  editingTaskId,
  canCreate,
  handlers: h,
}: {
  day: DayKey;
  date: Date;
  isToday: boolean;
  today: DayKey;
  isOver: boolean;
  cardDrops: boolean;
  tasks: readonly Task[];
  due: readonly Task[];
  editingTaskId: string | null;
  canCreate: boolean;
  handlers: ColumnHandlers;
}) {
  const data = useMemo<CalendarDayData>(() => ({ type: "day", date: day }), [day]);
  const { setNodeRef } = useDroppable({ id: dayDropId(day), data });
  const weekend = isWeekend(date);
  return (
    <div
      ref={setNodeRef}
      data-slot="calendar-day"
      data-day={day}
      data-today={isToday || undefined}
      className={cn(
        "flex min-h-[var(--week-day-min-height)] min-w-0 flex-col border-r border-b",
        weekend && "bg-muted/40",
      )}
    >
      <div
        className={cn(
          "bg-background/95 sticky top-0 z-10 flex items-center gap-1.5 border-b px-2 py-1.5 backdrop-blur",
          weekend && "bg-muted/95",
        )}
      >
        <span className="text-muted-foreground text-2xs font-medium tracking-wide uppercase">
          {format(date, "EEE")}
        </span>
        <span
          className={cn(
            "flex size-6 items-center justify-center rounded-full text-xs tabular-nums",
            isToday && "bg-primary text-primary-foreground font-semibold",
          )}
        >
          {date.getDate()}
        </span>
      </div>
      <div className="flex min-w-0 flex-1 flex-col gap-1.5 p-1.5">
        <BoardCardList
          tasks={tasks}
          virtualizeFrom={LONG_DAY}
          cardHeight={WEEK_CARD_HEIGHT_PX}
          overscan={WEEK_OVERSCAN}
          topEstimate={WEEK_CARDS_TOP_PX}
          revealKey={editingTaskId}
          scrollRegionOf={scrollParentOf}
          renderCard={(task) => (
            <WeekCard
              key={task.id}
              day={day}
              task={task}
              today={today}
              editing={task.id === editingTaskId}
              dropTarget={cardDrops}
              handlers={h}
            />
          )}
        />
        <div
          className={cn(
            "min-h-[60px] flex-1 rounded-md border border-dashed border-transparent transition-colors",
            isOver && "border-primary bg-primary/10",
          )}
        />
        {canCreate && (
          <button
            type="button"
            aria-label={`Add task on ${day}`}
            className="text-muted-foreground hover:text-foreground hover:bg-accent flex h-7 w-full cursor-pointer items-center justify-center rounded-md transition-colors"
            onClick={() => h.create?.(day)}
          >
            <MaskIcon name="plus" className="size-3.5" />
          </button>
        )}
      </div>
      {due.length > 0 && (
        <div data-slot="calendar-due-list" className="flex flex-col gap-0.5 border-t p-1.5">
          {due.map((task) => (
            <button
              key={task.id}
              type="button"
              title={task.title}
              className="text-date-due hover:text-date-overdue flex min-w-0 cursor-pointer items-center gap-1 rounded-sm px-1 text-left text-2xs transition-colors"
              onClick={() => h.openDetail?.(task.id)}
            >
              <MaskIcon name="flag" className="size-3 shrink-0" />
              <span className="min-w-0 truncate">{task.title}</span>
            </button>
          ))}
        </div>
      )}
    </div>
  );
});

/**
 * A card renders again only when its own task or state changes, not when more of its day appear.
 * The task item is itself the calendar card: one element less for each card of the week.
 */
const WeekCard = memo(function WeekCard({
  day,
  task,
  today,
  editing,
  dropTarget,
  handlers: h,
}: {
  day: DayKey;
  task: Task;
  today: DayKey;
  editing: boolean;
  dropTarget: boolean;
  handlers: ColumnHandlers;
}) {
  const context = h.context(task);
  const { projectId, areaId } = context;
  const { root, parts } = useCalendarCard(day, task.id, dropTarget);
  // The drag's parts after the card, so that the card's element is attached when they mount.
  return (
    <>
      <FullTaskItem
        // The card of a task just added is mounted anew, so that it opens with its title field.
        key={editing ? "editing" : "shown"}
        task={task}
        cardRoot={root}
        variant={calendarCardVariant(task, today)}
        autoFocusEdit={editing}
        projectName={context.projectName}
        areaName={context.areaName}
        onClick={h.openDetail && (() => h.openDetail!(task.id))}
        onContextMenu={h.contextMenu && (() => h.contextMenu!(task))}
        onStatusChange={(status) => h.status(task.id, status)}
        onTitleChange={(title) => h.title(task.id, title)}
        onScheduledChange={(date) => h.scheduled(task.id, date)}
        onDueChange={(date) => h.due(task.id, date)}
        onProjectClick={
          projectId !== undefined && h.toProject ? () => h.toProject!(projectId) : undefined
        }
        onAreaClick={areaId !== undefined && h.toArea ? () => h.toArea!(areaId) : undefined}
      />
      {parts}
    </>
  );
});
