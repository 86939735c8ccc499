/**
 * The drag handling both boards share: one dnd-kit context whose drop target is the droppable
 * nearest to the dragged card's centre, the preview every column and lane reads for its
 * highlight, and a copy of the card that follows the pointer and, on release, simply vanishes.
 */
import {
  DndContext,
  DragOverlay,
  PointerSensor,
  closestCenter,
  useSensor,
  useSensors,
  type DragEndEvent,
  type DragOverEvent,
  type DragStartEvent,
} from "@dnd-kit/core";
import { createContext, useContext, useState, type ReactNode } from "react";
import type { Task, TaskStatus } from "../../../shared/bindings";
import { DRAG_ACTIVATION } from "../cross-list-context";
import { TaskItem } from "../task-item";
import {
  boardCardVariant,
  kanbanDropActions,
  previewAfterDragOver,
  previewForDragStart,
  type KanbanDragPreview,
  type KanbanDropAction,
} from "./board-logic";
import { dragAccessibility } from "../drag-announcements";
import { DragUnderwayProvider } from "../lazy-sortable";

/**
 * The drag library adds its hidden instructions and live region once the board has mounted,
 * after its first paint: inside the board's row of columns, that lays the whole board out
 * again; at the end of the page it costs next to nothing. Both are found by their id and role
 * wherever they are.
 */
const boardAccessibility = { ...dragAccessibility, container: document.body };

const PreviewContext = createContext<KanbanDragPreview | null>(null);

/** The drag in progress on the board around, or null. */
export const useBoardDragPreview = () => useContext(PreviewContext);

export interface BoardDragContextProps {
  getTaskById: (id: string) => Task | undefined;
  perStatus: Readonly<Partial<Record<TaskStatus, readonly Task[]>>>;
  /** Swimlane board: the lane each card stands in. */
  laneOfTask?: ReadonlyMap<string, string>;
  /** The drop's actions in the order they are to be carried out. */
  onDrop: (actions: KanbanDropAction[]) => void;
  children: ReactNode;
}

export function BoardDragContext({
  getTaskById,
  perStatus,
  laneOfTask,
  onDrop,
  children,
}: BoardDragContextProps) {
  const sensors = useSensors(useSensor(PointerSensor, DRAG_ACTIVATION));
  const [preview, setPreview] = useState<KanbanDragPreview | null>(null);

  const onDragStart = ({ active }: DragStartEvent) =>
    setPreview(previewForDragStart(active.data.current, getTaskById));

  const onDragOver = ({ over }: DragOverEvent) =>
    setPreview((current) => (current ? previewAfterDragOver(current, over?.data.current) : null));

  const onDragEnd = ({ active, over }: DragEndEvent) => {
    const started = preview !== null;
    setPreview(null);
    if (!started) return;
    const actions = kanbanDropActions({
      active: active.data.current,
      over: over?.data.current ?? null,
      perStatus,
      laneOfTask,
      taskExists: (id) => getTaskById(id) !== undefined,
    });
    if (actions.length > 0) onDrop(actions);
  };

  return (
    <DndContext
      accessibility={boardAccessibility}
      sensors={sensors}
      collisionDetection={closestCenter}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDragEnd={onDragEnd}
      onDragCancel={() => setPreview(null)}
    >
      <PreviewContext.Provider value={preview}>
        <DragUnderwayProvider>{children}</DragUnderwayProvider>
      </PreviewContext.Provider>
      <DragOverlay dropAnimation={null}>
        {preview ? (
          <TaskItem
            task={preview.task}
            variant={boardCardVariant(preview.task)}
            className="cursor-grabbing shadow-lg"
          />
        ) : null}
      </DragOverlay>
    </DndContext>
  );
}
