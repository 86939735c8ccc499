/** What the two calendar grids share: the header with its navigation, and the card's drag. */
import { useDraggable, useDroppable } from "@dnd-kit/core";
import { ChevronLeft, ChevronRight } from "lucide-react";
import {
  useEffect,
  useMemo,
  useRef,
  type PointerEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { cn } from "../../../shared/cn";
import { Button } from "../../../shared/ui/button";
import { calendarCardId, type CalendarCardData, type DayKey } from "./calendar-logic";

export function CalendarHeader({
  title,
  unit,
  onToday,
  onPrevious,
  onNext,
}: {
  title: string;
  unit: "month" | "week";
  onToday: () => void;
  onPrevious: () => void;
  onNext: () => void;
}) {
  return (
    <div data-slot="calendar-header" className="flex items-center gap-2 pb-3">
      <h2 className="min-w-0 flex-1 truncate text-base font-semibold">{title}</h2>
      <Button variant="outline" size="sm" onClick={onToday}>
        Today
      </Button>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={`Previous ${unit}`}
        title={`Previous ${unit}`}
        onClick={onPrevious}
      >
        <ChevronLeft aria-hidden="true" />
      </Button>
      <Button
        variant="ghost"
        size="icon-sm"
        aria-label={`Next ${unit}`}
        title={`Next ${unit}`}
        onClick={onNext}
      >
        <ChevronRight aria-hidden="true" />
      </Button>
    </div>
  );
}

const inTextField = (target: EventTarget) =>
  target instanceof Element && target.closest("input, textarea") !== null;

/**
 * Makes a card a drop target. Each registration copies the drag context's list of targets, so
 * registering every card of a full month costs seconds: the grids mount this only for the cards
 * of the day under the drag and of the dragged card's own day, where a drop onto a card can end.
 */
function CardDropTarget({
  id,
  data,
  node,
}: {
  id: string;
  data: CalendarCardData;
  node: RefObject<HTMLDivElement | null>;
}) {
  const { setNodeRef } = useDroppable({ id, data });
  // After the commit, when the card's own element is attached.
  useEffect(() => setNodeRef(node.current), [setNodeRef, node]);
  return null;
}

/**
 * A card on a day: dragged (after 8 pixels) to another day, and, while `dropTarget`, a place to
 * drop another card before. While dragged it stays in place at half opacity.
 */
export function CalendarCard({
  day,
  taskId,
  dropTarget,
  className,
  children,
}: {
  day: DayKey;
  taskId: string;
  dropTarget: boolean;
  className?: string;
  children: ReactNode;
}) {
  const id = calendarCardId(day, taskId);
  const data = useMemo<CalendarCardData>(
    () => ({ type: "calendar-task", taskId, sourceDate: day }),
    [taskId, day],
  );
  const drag = useDraggable({ id, data });
  const node = useRef<HTMLDivElement | null>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // Selecting text in a title field is no drag.
    if (!inTextField(event.target)) drag.listeners?.onPointerDown?.(event);
  };
  return (
    <div
      ref={(element) => {
        drag.setNodeRef(element);
        node.current = element;
      }}
      data-slot="calendar-card"
      data-task-id={taskId}
      className={cn("touch-none", drag.isDragging && "opacity-50", className)}
      {...drag.listeners}
      onPointerDown={onPointerDown}
    >
      {dropTarget && <CardDropTarget id={id} data={data} node={node} />}
      {children}
    </div>
  );
}
