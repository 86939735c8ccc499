/** What the two calendar grids share: the header with its navigation, and the card's drag. */
import { useDraggable, useDroppable } from "@dnd-kit/core";
import { ChevronLeft, ChevronRight } from "lucide-react";
import {
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";
import { Button } from "../../../shared/ui/button";
import type { CardRoot } from "../task-item";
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

type PressListener = (event: PointerEvent<HTMLDivElement>) => void;

/**
 * The drag of one card: registers the card's element with the drag context and hands the card
 * its press listener and whether it is being dragged.
 */
function CardDragSource({
  id,
  data,
  node,
  pressRef,
  onDraggingChange,
}: {
  id: string;
  data: CalendarCardData;
  node: RefObject<HTMLDivElement | null>;
  pressRef: RefObject<PressListener | undefined>;
  onDraggingChange: (dragging: boolean) => void;
}) {
  const { setNodeRef, listeners, isDragging } = useDraggable({ id, data });
  // Before the press that set this up is handed on, so in a layout effect, not a later one.
  useLayoutEffect(() => {
    setNodeRef(node.current);
    pressRef.current = listeners?.onPointerDown as PressListener | undefined;
  });
  useLayoutEffect(() => onDraggingChange(isDragging), [isDragging, onDraggingChange]);
  return null;
}

/** What the element of a calendar card carries: its slot, its task, its drag's press and look. */
export interface CalendarCardRoot extends CardRoot {
  ref: RefObject<HTMLDivElement | null>;
  "data-slot": "calendar-card";
}

/**
 * A card on a day: dragged (after 8 pixels) to another day, and, while `dropTarget`, a place to
 * drop another card before. While dragged it stays in place at half opacity. Its drag is set up
 * by its first press, which it then hands on: the drag library's pointer sensor starts on the
 * press and follows the pointer from there, so nothing of the drag is lost, while a month of
 * hundreds of cards registers only the cards pressed. Answers what the card's element takes and
 * the drag's own parts, which render nothing, to mount beside it.
 */
export function useCalendarCard(
  day: DayKey,
  taskId: string,
  dropTarget: boolean,
): { root: CalendarCardRoot; parts: ReactNode } {
  const id = calendarCardId(day, taskId);
  const data = useMemo<CalendarCardData>(
    () => ({ type: "calendar-task", taskId, sourceDate: day }),
    [taskId, day],
  );
  const [armed, setArmed] = useState(false);
  const [dragging, setDragging] = useState(false);
  const pressRef = useRef<PressListener | undefined>(undefined);
  const node = useRef<HTMLDivElement | null>(null);
  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    // Selecting text in a title field is no drag.
    if (inTextField(event.target)) return;
    if (!armed) flushSync(() => setArmed(true));
    pressRef.current?.(event);
  };
  return {
    root: {
      ref: node,
      "data-slot": "calendar-card",
      "data-task-id": taskId,
      className: dragging ? "touch-none opacity-50" : "touch-none",
      onPointerDown,
    },
    // Most cards are neither armed nor drop targets: nothing to mount beside them.
    parts: (armed || dropTarget) && (
      <>
        {armed && (
          <CardDragSource
            id={id}
            data={data}
            node={node}
            pressRef={pressRef}
            onDraggingChange={setDragging}
          />
        )}
        {dropTarget && <CardDropTarget id={id} data={data} node={node} />}
      </>
    ),
  };
}
