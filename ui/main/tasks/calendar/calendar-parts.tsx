/** What the two calendar grids share: the header with its navigation, and the card's drag. */
import { useDraggable, useDroppable } from "@dnd-kit/core";
import { ChevronLeft, ChevronRight } from "lucide-react";
import { useMemo, type PointerEvent, type ReactNode } from "react";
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
 * A card on a day: dragged (after 8 pixels) to another day, and a place to drop another card
 * before. While dragged it stays in place at half opacity.
 */
export function CalendarCard({
  day,
  taskId,
  className,
  children,
}: {
  day: DayKey;
  taskId: string;
  className?: string;
  children: ReactNode;
}) {
  const id = calendarCardId(day, taskId);
  const data = useMemo<CalendarCardData>(
    () => ({ type: "calendar-task", taskId, sourceDate: day }),
    [taskId, day],
  );
  const drag = useDraggable({ id, data });
  const drop = useDroppable({ id, data });
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // Selecting text in a title field is no drag.
    if (!inTextField(event.target)) drag.listeners?.onPointerDown?.(event);
  };
  return (
    <div
      ref={(node) => {
        drag.setNodeRef(node);
        drop.setNodeRef(node);
      }}
      data-slot="calendar-card"
      data-task-id={taskId}
      className={cn("touch-none", drag.isDragging && "opacity-50", className)}
      {...drag.listeners}
      onPointerDown={onPointerDown}
    >
      {children}
    </div>
  );
}
