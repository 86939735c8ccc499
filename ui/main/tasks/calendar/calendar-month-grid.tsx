import { DndContext, DragOverlay, useDroppable } from "@dnd-kit/core";
import { addMonths, format, isSameMonth, isWeekend } from "date-fns";
import { useVirtualizer } from "@tanstack/react-virtual";
import {
  memo,
  useCallback,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import type { Task, TaskStatus } from "../../../shared/bindings";
import { cn } from "../../../shared/cn";
import { todayValue } from "../../../shared/dates/dates";
import { MaskIcon } from "../../../shared/ui/mask-icon";
import { InlineTitleField } from "../inline-title-field";
import { followScrollMargin, scrollParentOf, VIRTUALIZE_FROM } from "../sortable-task-list";
import { CompactTaskItem, TaskItem } from "../task-item";
import { useLatestOptionalHandlers } from "../use-latest-handlers";
import {
  calendarCardVariant,
  dayDropId,
  dayKeyOf,
  monthGridDays,
  placeTasks,
  type CalendarDayData,
  type DayKey,
} from "./calendar-logic";
import { CalendarHeader, useCalendarCard } from "./calendar-parts";
import { cardDropsOn, pointerNearestCorners, useCalendarDnd } from "./use-calendar-dnd";
import { useDayTaskOrder } from "./use-day-task-order";
import { dragAccessibility } from "../drag-announcements";

export interface CalendarMonthGridProps {
  /** All tasks; the grid shows those placed on its days, in this order within a day. */
  tasks: readonly Task[];
  getTaskById: (id: string) => Task | undefined;
  /** A card dropped onto another day. */
  onTaskScheduleChange: (taskId: string, day: DayKey) => Promise<boolean> | void;
  /** The card's checkbox. */
  onTaskStatusChange: (taskId: string, status: TaskStatus) => void;
  /** A click on a card; without it a click does nothing. */
  onTaskOpenDetail?: (taskId: string) => void;
  onTaskContextMenu?: (task: Task) => void;
  /** When given, each day has "+"; the new task's id marks it as the one being named. */
  onCreateTask?: (day: DayKey) => string | Promise<string> | void | Promise<void>;
  /**
   * When given, the task just added through "+" opens with a title field in place of its card;
   * without it the untitled card is simply shown.
   */
  onTaskTitleChange?: (taskId: string, title: string) => void;
}

/**
 * A week row's height before it is measured, as the cells lay out: a day's header, padding, foot
 * and border less one gap, one compact card with its gap, and the least height of a day. Taken
 * right, the measurement changes nothing and moves no row.
 */
const DAY_CHROME_PX = 39;
const COMPACT_CARD_PX = 28;
const DAY_MIN_PX = 100;

/**
 * Where the first week stands below the window's top: under the window's title bar, the view's
 * header, the calendar's header and the names of the days.
 */
const MONTH_WEEKS_TOP_PX = 165;

const WEEKDAYS = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];

interface CellHandlers {
  openDetail?: (taskId: string) => void;
  contextMenu?: (task: Task) => void;
  toggle: (taskId: string, status: TaskStatus) => void;
  create?: (day: DayKey) => void;
  rename?: (taskId: string, title: string) => void;
  endEdit: () => void;
}

/** One month in weeks of seven days, Monday first; cards dragged between days reschedule. */
export function CalendarMonthGrid({
  tasks,
  getTaskById,
  onTaskScheduleChange,
  onTaskStatusChange,
  onTaskOpenDetail,
  onTaskContextMenu,
  onCreateTask,
  onTaskTitleChange,
}: CalendarMonthGridProps) {
  const [anchor, setAnchor] = useState(() => new Date());
  const days = useMemo(() => monthGridDays(anchor), [anchor]);
  const dayKeys = useMemo(() => days.map(dayKeyOf), [days]);
  const placed = useMemo(() => placeTasks(tasks, dayKeys), [tasks, dayKeys]);
  const tasksOfDay = useCallback((day: DayKey) => placed.get(day) ?? [], [placed]);
  const dayOrder = useDayTaskOrder(tasks, dayKeys, tasksOfDay);
  const dnd = useCalendarDnd({ getTaskById, dayOrder, onTaskScheduleChange });
  const [editingTaskId, setEditingTaskId] = useState<string | null>(null);
  const today = todayValue();

  const weeks = useMemo(
    () => Array.from({ length: days.length / 7 }, (_, i) => days.slice(i * 7, i * 7 + 7)),
    [days],
  );
  let placedCount = 0;
  for (const list of placed.values()) placedCount += list.length;
  const shownByDay = useMemo(
    () => new Map(dayKeys.map((day) => [day, dayOrder.getOrderedTasks(day, tasksOfDay(day))])),
    [dayKeys, dayOrder, tasksOfDay],
  );

  const given = {
    toggle: (taskId: string, status: TaskStatus) => onTaskStatusChange(taskId, status),
    endEdit: () => setEditingTaskId(null),
    ...(onTaskOpenDetail && { openDetail: onTaskOpenDetail }),
    ...(onTaskContextMenu && { contextMenu: onTaskContextMenu }),
    ...(onTaskTitleChange && {
      rename: (taskId: string, title: string) => {
        setEditingTaskId((current) => (current === taskId ? null : current));
        onTaskTitleChange(taskId, title);
      },
    }),
    ...(onCreateTask && {
      create: (day: DayKey) => {
        void (async () => {
          const id = await onCreateTask(day);
          if (typeof id === "string") setEditingTaskId(id);
        })().catch(() => {});
      },
    }),
  };
  const handlers: CellHandlers = useLatestOptionalHandlers(given);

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
      <div data-slot="calendar-month-grid" className="flex min-w-0 flex-col">
        <CalendarHeader
          title={format(anchor, "MMMM yyyy")}
          unit="month"
          onToday={() => setAnchor(new Date())}
          onPrevious={() => setAnchor((a) => addMonths(a, -1))}
          onNext={() => setAnchor((a) => addMonths(a, 1))}
        />
        <div className="grid grid-cols-7 border-b">
          {WEEKDAYS.map((name) => (
            <div
              key={name}
              className="text-muted-foreground px-2 pb-1 text-2xs font-medium tracking-wide uppercase"
            >
              {name}
            </div>
          ))}
        </div>
        <MonthWeeks
          weeks={weeks}
          virtual={placedCount >= VIRTUALIZE_FROM}
          cardsOfWeek={(week) =>
            Math.max(...week.map((date) => placed.get(dayKeyOf(date))?.length ?? 0))
          }
          renderWeek={(week) =>
            week.map((date) => {
              const day = dayKeyOf(date);
              const tasksHere = shownByDay.get(day) ?? [];
              return (
                <MonthDayCell
                  key={day}
                  day={day}
                  number={date.getDate()}
                  inMonth={isSameMonth(date, anchor)}
                  weekend={isWeekend(date)}
                  isToday={day === today}
                  today={today}
                  isOver={dnd.dragState?.currentOverDate === day}
                  cardDrops={cardDropsOn(dnd.dragState, day)}
                  tasks={tasksHere}
                  editingTaskId={
                    editingTaskId && tasksHere.some((t) => t.id === editingTaskId)
                      ? editingTaskId
                      : null
                  }
                  canCreate={onCreateTask !== undefined}
                  handlers={handlers}
                />
              );
            })
          }
        />
      </div>
      <DragOverlay dropAnimation={dnd.dropAnimation}>
        {dragged ? (
          <TaskItem
            task={dragged}
            size="compact"
            variant={calendarCardVariant(dragged, today)}
            className="max-w-[200px] shadow-xl"
          />
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}

/**
 * The weeks of the month, one grid row each. A month holding many tasks renders only the weeks
 * near the visible part of the view: a row of days with dozens of cards each is taller than the
 * window, and drawing every card of every week would take seconds.
 */
function MonthWeeks({
  weeks,
  virtual,
  cardsOfWeek,
  renderWeek,
}: {
  weeks: readonly Date[][];
  virtual: boolean;
  /** The most cards one day of the week holds. */
  cardsOfWeek: (week: readonly Date[]) => number;
  renderWeek: (week: readonly Date[]) => ReactNode;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  // Found once: looking for it reads the computed style of each ancestor.
  const scrollRef = useRef<HTMLElement | null>(null);
  const [scrollMargin, setScrollMargin] = useState(0);
  const marginRef = useRef(0);
  // The pages are not built with the React compiler, so nothing here is memoised behind its back.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: weeks.length,
    enabled: virtual,
    getScrollElement: () => (scrollRef.current ??= scrollParentOf(listRef.current)),
    estimateSize: (index) =>
      Math.max(DAY_MIN_PX, DAY_CHROME_PX + COMPACT_CARD_PX * cardsOfWeek(weeks[index])),
    getItemKey: (index) => dayKeyOf(weeks[index][0]),
    overscan: 0,
    scrollMargin,
    // Until its region is measured, the month takes it for the window below the weeks' top: the
    // first render then holds the weeks in sight, instead of none and a second render for them.
    initialRect: { width: innerWidth, height: Math.max(0, innerHeight - MONTH_WEEKS_TOP_PX) },
  });
  useLayoutEffect(() => {
    const list = listRef.current;
    const region = (scrollRef.current ??= scrollParentOf(list));
    if (!virtual || !list || !region) return;
    return followScrollMargin(list, region, marginRef, setScrollMargin);
  }, [virtual]);

  const row = "grid grid-cols-7";
  return (
    <div
      ref={listRef}
      data-slot="calendar-weeks"
      data-rows={weeks.length}
      className={cn("border-l", virtual && "relative")}
      style={virtual ? { height: virtualizer.getTotalSize() } : undefined}
    >
      {virtual
        ? virtualizer.getVirtualItems().map((item) => (
            <div
              key={item.key}
              ref={virtualizer.measureElement}
              data-index={item.index}
              className={cn(row, "absolute inset-x-0 top-0")}
              style={{ transform: `translateY(${item.start - scrollMargin}px)` }}
            >
              {renderWeek(weeks[item.index])}
            </div>
          ))
        : weeks.map((week) => (
            <div key={dayKeyOf(week[0])} className={row}>
              {renderWeek(week)}
            </div>
          ))}
    </div>
  );
}

const MonthDayCell = memo(function MonthDayCell({
  day,
  number,
  inMonth,
  weekend,
  isToday,
  today,
  isOver,
  cardDrops,
  tasks,
  editingTaskId,
  canCreate,
  handlers,
}: {
  day: DayKey;
  number: number;
  inMonth: boolean;
  weekend: boolean;
  isToday: boolean;
  today: DayKey;
  isOver: boolean;
  cardDrops: boolean;
  tasks: readonly Task[];
  editingTaskId: string | null;
  canCreate: boolean;
  handlers: CellHandlers;
}) {
  const data = useMemo<CalendarDayData>(() => ({ type: "day", date: day }), [day]);
  const { setNodeRef } = useDroppable({ id: dayDropId(day), data });
  return (
    <div
      ref={setNodeRef}
      data-slot="calendar-day"
      data-day={day}
      data-outside={!inMonth || undefined}
      data-today={isToday || undefined}
      className={cn(
        "flex min-h-[var(--month-day-min-height)] min-w-0 flex-col border-r border-b p-1 transition-colors",
        inMonth && weekend && "bg-muted/40",
        !inMonth && "bg-muted/20 opacity-60",
        isOver && "bg-primary/10",
      )}
    >
      <div className="group/day flex h-6 items-center justify-between">
        <span
          className={cn(
            "flex size-6 items-center justify-center rounded-full text-xs tabular-nums",
            isToday
              ? "bg-primary text-primary-foreground font-semibold"
              : inMonth
                ? "text-foreground"
                : "text-muted-foreground",
          )}
        >
          {number}
        </span>
        {canCreate && (
          <button
            type="button"
            aria-label={`Add task on ${day}`}
            title="Add task"
            className="text-muted-foreground hover:text-foreground hover:bg-accent flex size-5 cursor-pointer items-center justify-center rounded-sm opacity-0 transition-opacity group-hover/day:opacity-100 focus-visible:opacity-100"
            onClick={() => handlers.create?.(day)}
          >
            <MaskIcon name="plus" className="size-3.5" />
          </button>
        )}
      </div>
      <div className="flex min-w-0 flex-col gap-0.5">
        {tasks.map((task) =>
          task.id === editingTaskId && handlers.rename ? (
            <NewTaskTitle key={task.id} task={task} handlers={handlers} />
          ) : (
            <MonthCard
              key={task.id}
              day={day}
              task={task}
              today={today}
              dropTarget={cardDrops}
              handlers={handlers}
            />
          ),
        )}
      </div>
      <div className="min-h-2 flex-1" />
    </div>
  );
});

/** A compact card that is itself the calendar card: one element less for each of a month's cards. */
function MonthCard({
  day,
  task,
  today,
  dropTarget,
  handlers,
}: {
  day: DayKey;
  task: Task;
  today: DayKey;
  dropTarget: boolean;
  handlers: CellHandlers;
}) {
  const { root, parts } = useCalendarCard(day, task.id, dropTarget);
  // The drag's parts after the card, so that the card's element is attached when they mount.
  return (
    <>
      <CompactTaskItem
        task={task}
        variant={calendarCardVariant(task, today)}
        cardRoot={root}
        onStatusChange={(status) => handlers.toggle(task.id, status)}
        onEditClick={handlers.openDetail && (() => handlers.openDetail!(task.id))}
        onContextMenu={handlers.contextMenu && (() => handlers.contextMenu!(task))}
      />
      {parts}
    </>
  );
}

/** The task just added on a day, with its title field open. */
function NewTaskTitle({ task, handlers }: { task: Task; handlers: CellHandlers }) {
  return (
    <div className="ring-primary/50 bg-card flex min-w-0 items-center rounded-md border px-1.5 py-1 ring-2">
      <InlineTitleField
        title={task.title}
        placeholder="Task title..."
        label="Task title"
        className="text-xs"
        onTitleChange={(title) => handlers.rename?.(task.id, title)}
        onEndEdit={() => handlers.endEdit()}
      />
    </div>
  );
}
