import {
  DndContext,
  DragOverlay,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { SortableContext, arrayMove, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useVirtualizer } from "@tanstack/react-virtual";
import { memo, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Task } from "../../shared/bindings";
import { cn } from "../../shared/cn";
import { entityContextMenuHandler } from "../commands/context-menu";
import type { CreateTaskHandler } from "../stores/task-creation-store";
import { DRAG_ACTIVATION, dropAnimation } from "./cross-list-context";
import { taskDragId, type TaskDragData } from "./drag-ids";
import { TaskDragPreview } from "./drag-previews";
import { TaskListItem } from "./task-list-item";
import type { EditEnd } from "./inline-title-field";
import { useListController, type ListEntry, type RowHandlers } from "./use-list-controller";
import { dragAccessibility } from "./drag-announcements";
import { DragUnderwayProvider, useDragUnderway, useLazySortable } from "./lazy-sortable";
import { useViewRegionRect } from "./view-region";

export interface TaskRowCallbacks {
  onTaskTitleChange: (taskId: string, title: string) => void;
  onTaskStatusToggle: (taskId: string) => void;
  /** Creates a task after the given one (none: at the end) and answers its id. */
  onCreateTask?: CreateTaskHandler;
  onDeleteTask?: (taskId: string) => void;
  getContextName?: (task: Task) => string | null | undefined;
  showScheduled?: boolean;
  showDue?: boolean;
}

export interface SortableTaskListProps extends TaskRowCallbacks {
  tasks: readonly Task[];
  /** The container id of this list within its view. */
  projectId: string;
  onTasksReorder: (tasks: Task[]) => void;
  selectedIndex?: number | null;
  onSelectedIndexChange?: (index: number | null) => void;
  editingTaskId?: string | null;
  onEditingTaskIdChange?: (taskId: string | null) => void;
  autoEditItemId?: string | null;
  onAutoEditConsumed?: () => void;
  /**
   * The list is likely in sight when it mounts (the first content of its view): a long list then
   * renders the rows of a window's height in its first render instead of after measuring where
   * it is. The measure still follows, and a list found out of view drops them before any paint.
   */
  inSightAtFirst?: boolean;
}

/** The height of one row, which a drop gap opens to. */
export const ROW_GAP = "2.5rem";
const ROW_HEIGHT_PX = 40;

/**
 * From this length on, about what a view's region shows at once, only the rows near the visible
 * part of the list are rendered: a view's first render then costs what it shows, whatever the
 * length of its lists.
 */
export const VIRTUALIZE_FROM = 20;
/** Rows rendered beyond each end of the visible part of a long list. */
const OVERSCAN = 6;

/** The rows a list of `count` tasks renders while it is out of view. */
export const rowsRenderedOutOfView = (count: number) => (count < VIRTUALIZE_FROM ? count : 0);

/** The element whose scrolling moves the list: the view's scrolling region, as a rule. */
export function scrollParentOf(element: HTMLElement | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return null;
}

/**
 * Tells `onMargin` where `list` starts within its scrolling `region` (the offset its virtual rows
 * are placed from), now and whenever the region lays out anew, and only when it changed since
 * `last`: the observer's first call comes after the first paint with the margin just measured,
 * and the same value must not render the list again. Gives the function that stops following.
 */
export function followScrollMargin(
  list: HTMLElement,
  region: HTMLElement,
  last: { current: number },
  onMargin: (margin: number) => void,
): () => void {
  const measure = () => {
    const margin =
      list.getBoundingClientRect().top - region.getBoundingClientRect().top + region.scrollTop;
    if (margin === last.current) return;
    last.current = margin;
    onMargin(margin);
  };
  measure();
  const observer = new ResizeObserver(measure);
  observer.observe(region);
  if (region.firstElementChild) observer.observe(region.firstElementChild);
  return () => observer.disconnect();
}

/** The space that opens where a task from another list would land. */
export function DropGap({ open, className }: { open: boolean; className?: string }) {
  return (
    <div
      aria-hidden="true"
      data-slot="drop-gap"
      data-open={open}
      className={cn("transition-[height] duration-150 ease-out", className)}
      style={{ height: open ? ROW_GAP : 0 }}
    />
  );
}

export interface SortableTaskRowProps {
  task: Task;
  index: number;
  count: number;
  containerId: string;
  isSelected: boolean;
  isEditing: boolean;
  gapAbove: boolean;
  contextName?: string;
  showScheduled: boolean;
  showDue: boolean;
  handlers: RowHandlers;
}

const DRAGGED_ROW = "relative z-10 opacity-50";

export const SortableTaskRow = memo(function SortableTaskRow({
  task,
  index,
  count,
  containerId,
  isSelected,
  isEditing,
  gapAbove,
  contextName,
  showScheduled,
  showDue,
  handlers,
}: SortableTaskRowProps) {
  const data = useMemo<TaskDragData>(
    () => ({ type: "task", taskId: task.id, projectId: containerId }),
    [task.id, containerId],
  );
  const {
    ref,
    onPointerDown: press,
    style,
    isDragging,
    parts,
  } = useLazySortable({
    id: taskDragId(containerId, task.id),
    data,
    disabled: isEditing,
  });
  const underway = useDragUnderway();
  // A gap opens only while a task is dragged: the row has none until the first drag of its
  // context, a view's first render then makes one element less per row; from then on it keeps
  // it (closed, at no height), so that a gap eases open and shut as before.
  const [hasGap, setHasGap] = useState(false);
  if (!hasGap && (underway || gapAbove)) setHasGap(true);
  // While a task is dragged the drag context renders every row again at each change of what is
  // under the pointer; the item takes props of fixed identity, so that only the row's hooks run.
  const { id } = task;
  const callbacks = useMemo(
    () => ({
      onSelect: () => handlers.select(index),
      onStartEdit: () => handlers.startEdit(id),
      onEndEdit: (end: EditEnd) => handlers.endEdit(id, end),
      onTitleChange: (title: string) => handlers.titleChange(id, title),
      onStatusToggle: () => handlers.toggle(id),
    }),
    [handlers, index, id],
  );
  const onContextMenu = useMemo(() => entityContextMenuHandler("task", task), [task]);
  // The registration after the row, so that the row's element is attached when it mounts.
  return (
    <>
      {hasGap && <DropGap open={gapAbove} />}
      <TaskListItem
        ref={ref}
        aria-posinset={index + 1}
        aria-setsize={count}
        task={task}
        isSelected={isSelected}
        isEditing={isEditing}
        contextName={contextName}
        showScheduled={showScheduled}
        showDue={showDue}
        style={style}
        className={isDragging ? DRAGGED_ROW : undefined}
        {...callbacks}
        onConfirmEdit={handlers.confirmEdit}
        onContextMenu={onContextMenu}
        onPointerDown={press}
      />
      {parts}
    </>
  );
});

/** How close to the visible part of its region a scroll brings a long list to render rows. */
const NEAR_PX = OVERSCAN * ROW_HEIGHT_PX;

/**
 * Where a long list starts within its scrolling region (the virtual rows are placed from there)
 * and whether it renders rows: once a scroll brings it within `NEAR_PX` of the region's visible
 * part, or as soon as it is in sight; it keeps them while within `NEAR_PX`. The virtualizer keeps
 * a few rows of a list wherever the list is; a list out of view renders none, so that a view of
 * many long lists costs what it shows, and a list below the fold of a view's first screen adds
 * no rows to it that no one sees.
 */
function useListPlacement(
  listRef: RefObject<HTMLElement | null>,
  virtual: boolean,
  nearAtFirst: boolean,
) {
  const [scrollMargin, setScrollMargin] = useState(0);
  const [near, setNear] = useState(nearAtFirst);
  useLayoutEffect(() => {
    const list = listRef.current;
    const scroller = scrollParentOf(list);
    if (!virtual || !list || !scroller) return;
    const follow = (scrolled: boolean) => {
      const { top, bottom } = list.getBoundingClientRect();
      const region = scroller.getBoundingClientRect();
      const within = (margin: number) =>
        bottom > region.top - margin && top < region.bottom + margin;
      setNear((was) => within(0) || ((scrolled || was) && within(NEAR_PX)));
    };
    const measure = () => {
      setScrollMargin(
        list.getBoundingClientRect().top -
          scroller.getBoundingClientRect().top +
          scroller.scrollTop,
      );
      follow(false);
    };
    const onScroll = () => follow(true);
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroller);
    if (scroller.firstElementChild) observer.observe(scroller.firstElementChild);
    scroller.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer.disconnect();
      scroller.removeEventListener("scroll", onScroll);
    };
  }, [listRef, virtual]);
  return { scrollMargin, near };
}

/**
 * A list of tasks driven by keyboard and pointer: selection, inline title editing, creation in
 * place, completion and reordering. Its rows are sortable items of the drag context around it
 * (a `TaskList`'s own, or a view's `CrossListDragContext`).
 */
export function SortableTaskList({
  tasks,
  projectId: containerId,
  onTasksReorder,
  onTaskTitleChange,
  onTaskStatusToggle,
  onCreateTask,
  onDeleteTask,
  getContextName,
  showScheduled = true,
  showDue = true,
  selectedIndex,
  onSelectedIndexChange,
  editingTaskId,
  onEditingTaskIdChange,
  autoEditItemId,
  onAutoEditConsumed,
  inSightAtFirst = false,
}: SortableTaskListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const entries = useMemo<ListEntry[]>(
    () => tasks.map((task) => ({ key: task.id, id: task.id, kind: "task" })),
    [tasks],
  );
  const long = tasks.length >= VIRTUALIZE_FROM;
  // Whether the rows near view are rendered alone; it follows `long` but while a row is edited
  // (below), since the other form mounts every row anew and would drop the title being typed.
  const [virtual, setVirtual] = useState(long);
  const { scrollMargin, near } = useListPlacement(listRef, virtual, inSightAtFirst);
  const regionRect = useViewRegionRect();
  // Taken once: read again after this render's changes, the size would cost a layout.
  const [initialRect] = useState(inSightAtFirst ? regionRect : undefined);
  // The pages are not built with the React compiler, so nothing here is memoised behind its back.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: tasks.length,
    enabled: virtual,
    getScrollElement: () => scrollParentOf(listRef.current),
    estimateSize: () => ROW_HEIGHT_PX,
    getItemKey: (index) => tasks[index].id,
    overscan: OVERSCAN,
    scrollMargin,
    // Before its region is measured the list takes it for the region's last size (the window's
    // when there is none yet): the first render then holds the rows the measure keeps.
    initialRect,
  });

  const list = useListController({
    revealIndex: virtual
      ? (index) => virtualizer.scrollToIndex(index, { align: "auto" })
      : undefined,
    entries,
    containerId,
    mixed: false,
    listRef,
    onMove: (from, to) => onTasksReorder(arrayMove([...tasks], from, to)),
    onToggleTask: onTaskStatusToggle,
    onTaskTitleChange,
    onCreate: onCreateTask,
    onDeleteTask,
    selectedIndex,
    onSelectedIndexChange,
    editingKey: editingTaskId,
    onEditingKeyChange: onEditingTaskIdChange,
    autoEditItemId,
    onAutoEditConsumed,
  });
  if (virtual !== long && list.editingKey === null) setVirtual(long);

  const dragIds = useMemo(
    () => tasks.map((task) => taskDragId(containerId, task.id)),
    [tasks, containerId],
  );
  const row = (task: Task, index: number) => (
    <SortableTaskRow
      key={task.id}
      task={task}
      index={index}
      count={tasks.length}
      containerId={containerId}
      isSelected={list.selectedIndex === index}
      isEditing={list.editingKey === task.id}
      gapAbove={list.gapBeforeTaskId === task.id}
      contextName={getContextName?.(task) ?? undefined}
      showScheduled={showScheduled}
      showDue={showDue}
      handlers={list.rowHandlers}
    />
  );

  return (
    <div
      ref={listRef}
      role="listbox"
      tabIndex={0}
      data-slot="task-list"
      data-container-id={containerId}
      className="flex flex-col outline-none"
      onKeyDown={list.onKeyDown}
      onBlur={list.onBlur}
    >
      <SortableContext items={dragIds} strategy={verticalListSortingStrategy}>
        {virtual ? (
          <div className="relative" style={{ height: virtualizer.getTotalSize() }}>
            {(near ? virtualizer.getVirtualItems() : []).map((item) => (
              <div
                key={item.key}
                ref={virtualizer.measureElement}
                data-index={item.index}
                className="absolute inset-x-0 top-0"
                style={{ transform: `translateY(${item.start - scrollMargin}px)` }}
              >
                {row(tasks[item.index], item.index)}
              </div>
            ))}
          </div>
        ) : (
          tasks.map((task, index) => row(task, index))
        )}
      </SortableContext>
      <DropGap open={list.gapAtEnd} />
    </div>
  );
}

export type TaskListProps = Omit<
  SortableTaskListProps,
  "selectedIndex" | "onSelectedIndexChange" | "editingTaskId" | "onEditingTaskIdChange"
>;

/** A `SortableTaskList` with a drag context of its own: reordering within the list only. */
export function TaskList(props: TaskListProps) {
  const { tasks, projectId: containerId, onTasksReorder } = props;
  const sensors = useSensors(useSensor(PointerSensor, DRAG_ACTIVATION));
  const [selectedIndex, setSelectedIndex] = useState<number | null>(null);
  const [editingTaskId, setEditingTaskId] = useState<string | null>(null);
  const [dragged, setDragged] = useState<Task | null>(null);

  const indexOfDragId = (id: unknown) =>
    tasks.findIndex((task) => taskDragId(containerId, task.id) === id);

  const onDragStart = ({ active }: DragStartEvent) => {
    const index = indexOfDragId(active.id);
    if (index < 0) return;
    setDragged(tasks[index]);
    setSelectedIndex(index);
  };

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    setDragged(null);
    if (!over || over.id === active.id) return;
    const from = indexOfDragId(active.id);
    const to = indexOfDragId(over.id);
    if (from < 0 || to < 0) return;
    onTasksReorder(arrayMove([...tasks], from, to));
    setSelectedIndex(to);
  };

  return (
    <DndContext
      accessibility={dragAccessibility}
      sensors={sensors}
      collisionDetection={closestCenter}
      onDragStart={onDragStart}
      onDragEnd={onDragEnd}
      onDragCancel={() => setDragged(null)}
    >
      <DragUnderwayProvider>
        <SortableTaskList
          {...props}
          selectedIndex={selectedIndex}
          onSelectedIndexChange={setSelectedIndex}
          editingTaskId={editingTaskId}
          onEditingTaskIdChange={setEditingTaskId}
        />
      </DragUnderwayProvider>
      <DragOverlay dropAnimation={dropAnimation}>
        {dragged ? <TaskDragPreview task={dragged} /> : null}
      </DragOverlay>
    </DndContext>
  );
}
