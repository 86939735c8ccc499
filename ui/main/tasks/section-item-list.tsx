import { SortableContext, arrayMove, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { useMemo, useRef } from "react";
import type { Task } from "../../shared/bindings";
import type { HeadingColor, TodayHeading } from "../stores/display-order-store";
import { headingDragId, headingKey, taskDragId } from "./drag-ids";
import { HeadingRow } from "./heading-row";
import { DropGap, SortableTaskRow, type TaskRowCallbacks } from "./sortable-task-list";
import { useListController, type ListEntry } from "./use-list-controller";

export type SectionItem =
  { type: "task"; id: string; data: Task } | { type: "heading"; id: string; data: TodayHeading };

export const sectionItemKey = (item: SectionItem) =>
  item.type === "task" ? item.id : headingKey(item.id);

export interface HeadingCallbacks {
  onHeadingTitleChange: (headingId: string, title: string) => void;
  onHeadingColorChange: (headingId: string, color: HeadingColor) => void;
  onHeadingDelete: (headingId: string) => void;
}

export interface SectionItemListProps extends TaskRowCallbacks, HeadingCallbacks {
  items: readonly SectionItem[];
  containerId: string;
  /** The item keys in their new order. */
  onItemsReorder: (keys: string[]) => void;
  autoEditItemId?: string | null;
  onAutoEditConsumed?: () => void;
}

/**
 * A task list with headings between its tasks: the selection moves over both, Enter edits either,
 * Backspace or Delete removes a selected heading, and Cmd/Ctrl+N creates after the selected item.
 */
export function SectionItemList({
  items,
  containerId,
  onItemsReorder,
  onTaskTitleChange,
  onTaskStatusToggle,
  onCreateTask,
  onDeleteTask,
  getContextName,
  showScheduled = true,
  showDue = true,
  onHeadingTitleChange,
  onHeadingColorChange,
  onHeadingDelete,
  autoEditItemId,
  onAutoEditConsumed,
}: SectionItemListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const entries = useMemo<ListEntry[]>(
    () => items.map((item) => ({ key: sectionItemKey(item), id: item.id, kind: item.type })),
    [items],
  );
  const list = useListController({
    entries,
    containerId,
    mixed: true,
    listRef,
    onMove: (from, to) =>
      onItemsReorder(
        arrayMove(
          entries.map((entry) => entry.key),
          from,
          to,
        ),
      ),
    onToggleTask: onTaskStatusToggle,
    onTaskTitleChange,
    onCreate: onCreateTask,
    onDeleteTask,
    onDeleteHeading: onHeadingDelete,
    autoEditItemId,
    onAutoEditConsumed,
  });

  const dragIds = useMemo(
    () =>
      items.map((item) =>
        item.type === "task"
          ? taskDragId(containerId, item.id)
          : headingDragId(containerId, item.id),
      ),
    [items, containerId],
  );
  return (
    <div
      ref={listRef}
      role="listbox"
      tabIndex={0}
      data-slot="section-item-list"
      data-container-id={containerId}
      className="flex flex-col outline-none"
      onKeyDown={list.onKeyDown}
      onBlur={list.onBlur}
    >
      <SortableContext items={dragIds} strategy={verticalListSortingStrategy}>
        {items.map((item, index) =>
          item.type === "task" ? (
            <SortableTaskRow
              key={item.id}
              task={item.data}
              index={index}
              count={items.length}
              containerId={containerId}
              isSelected={list.selectedIndex === index}
              isEditing={list.editingKey === item.id}
              gapAbove={list.gapBeforeTaskId === item.id}
              contextName={getContextName?.(item.data) ?? undefined}
              showScheduled={showScheduled}
              showDue={showDue}
              handlers={list.rowHandlers}
            />
          ) : (
            <HeadingRow
              key={headingKey(item.id)}
              heading={item.data}
              isSelected={list.selectedIndex === index}
              isEditing={list.editingKey === headingKey(item.id)}
              onSelect={() => list.select(index)}
              onStartEdit={() => list.startEdit(headingKey(item.id))}
              onEndEdit={(end) => list.endEdit(headingKey(item.id), end)}
              onTitleChange={(title) => onHeadingTitleChange(item.id, title)}
              onColorChange={(color) => onHeadingColorChange(item.id, color)}
              onDelete={() => onHeadingDelete(item.id)}
              dragId={headingDragId(containerId, item.id)}
              containerId={containerId}
            />
          ),
        )}
      </SortableContext>
      <DropGap open={list.gapAtEnd} />
    </div>
  );
}
