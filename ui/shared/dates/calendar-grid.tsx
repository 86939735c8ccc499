import { observeElementRect, useVirtualizer } from "@tanstack/react-virtual";
import { format, isSameDay, isToday } from "date-fns";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { cn } from "../cn";
import { toDateValue } from "./dates";
import {
  DEFAULT_ROW_HEIGHT,
  OVERSCAN_ROWS,
  VISIBLE_ROWS,
  WEEK_COUNT,
  centredOffset,
  offsetAfterKeyMove,
  overlayMonthLabel,
  rowHeightFor,
  weekDays,
  weekIndexOf,
  weekStart,
} from "./week-grid";

export interface CalendarGridProps {
  /** The selected day (the start of a local day). */
  selected: Date;
  /** Whether the latest change of `selected` came from a key. */
  selectedByKey: boolean;
  onDayClick: (day: Date) => void;
}

const WEEKDAYS = [
  ["Mon", "Monday"],
  ["Tue", "Tuesday"],
  ["Wed", "Wednesday"],
  ["Thu", "Thursday"],
  ["Fri", "Friday"],
  ["Sat", "Saturday"],
  ["Sun", "Sunday"],
] as const;

/** How long after opening the grid still centres every selection. */
const SETTLE_MS = 100;
/** Scroll events this long after a key move are the grid's own, not the user's. */
const KEY_SCROLL_MS = 300;
/** The scrolling look ends this long after the last scroll event. */
const SCROLL_END_MS = 100;
/** The selected day shows its month name this long after the selection changed. */
const MONTH_LABEL_DELAY_MS = 20;

/**
 * The endlessly scrolling weeks of the date picker, Monday first. Only the visible rows and a
 * margin around them are drawn; the row height follows the block's font size, so no row is
 * measured. A scroll by the user dims the days and shows the month in the middle of the view.
 */
export function CalendarGrid({ selected, selectedByKey, onDayClick }: CalendarGridProps) {
  const blockRef = useRef<HTMLDivElement>(null);
  const scrollRef = useRef<HTMLDivElement>(null);
  const [rowHeight, setRowHeight] = useState(DEFAULT_ROW_HEIGHT);
  const settledRef = useRef(false);
  const placedDay = useRef<number | null>(null);
  const [scrolling, setScrolling] = useState(false);
  const ownScrollUntil = useRef(0);
  const [labelledDay, setLabelledDay] = useState<number | null>(null);
  const selectedIndex = weekIndexOf(selected);
  const selectedTime = selected.getTime();

  // The pages are not built with the React compiler, so nothing here is memoised behind its back.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: WEEK_COUNT,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => rowHeight,
    overscan: OVERSCAN_ROWS,
    initialOffset: () => (selectedIndex ?? 0) * rowHeight,
    initialRect: { width: 0, height: VISIBLE_ROWS * rowHeight },
    // An area that is not laid out yet draws the seven rows it will show.
    observeElementRect: (instance, report) =>
      observeElementRect(instance, (rect) =>
        report(rect.height > 0 ? rect : { width: rect.width, height: VISIBLE_ROWS * rowHeight }),
      ),
  });

  // The row height is 2.6 times the block's font size, which follows the block's width.
  useLayoutEffect(() => {
    const block = blockRef.current;
    if (!block) return;
    const measure = () =>
      setRowHeight(rowHeightFor(Number.parseFloat(getComputedStyle(block).fontSize)));
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(block);
    return () => observer.disconnect();
  }, []);

  useLayoutEffect(() => {
    virtualizer.measure();
  }, [virtualizer, rowHeight]);

  useEffect(() => {
    const timer = setTimeout(() => {
      settledRef.current = true;
    }, SETTLE_MS);
    return () => clearTimeout(timer);
  }, []);

  // Until the grid has settled every selection (and every new row height) centres the selected
  // week; afterwards only a key move scrolls, and only as far as it must.
  useLayoutEffect(() => {
    const area = scrollRef.current;
    if (!area || selectedIndex === null) return;
    const viewport = area.clientHeight || VISIBLE_ROWS * rowHeight;
    const moved = placedDay.current !== selectedTime;
    placedDay.current = selectedTime;
    if (!settledRef.current) {
      area.scrollTop = centredOffset(selectedIndex, rowHeight, viewport);
      return;
    }
    if (!moved || !selectedByKey) return;
    ownScrollUntil.current = Date.now() + KEY_SCROLL_MS;
    const offset = offsetAfterKeyMove(selectedIndex, rowHeight, area.scrollTop, viewport);
    if (offset !== null) area.scrollTop = offset;
  }, [selectedTime, selectedIndex, selectedByKey, rowHeight]);

  useEffect(() => {
    const area = scrollRef.current;
    if (!area) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const onScroll = () => {
      if (!settledRef.current || Date.now() < ownScrollUntil.current) return;
      setScrolling(true);
      clearTimeout(timer);
      timer = setTimeout(() => setScrolling(false), SCROLL_END_MS);
    };
    area.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      area.removeEventListener("scroll", onScroll);
      clearTimeout(timer);
    };
  }, []);

  useEffect(() => {
    const timer = setTimeout(() => setLabelledDay(selectedTime), MONTH_LABEL_DELAY_MS);
    return () => clearTimeout(timer);
  }, [selectedTime]);

  const rows = virtualizer.getVirtualItems();
  const middleRow = rows[Math.floor(rows.length / 2)];
  const overlayMonth = middleRow ? overlayMonthLabel(weekStart(middleRow.index)) : "";

  return (
    <div className="dp-calendar-wrapper">
      <div className="dp-calendar-inner" ref={blockRef}>
        <div className="dp-weekday-row" role="row">
          {WEEKDAYS.map(([short, full]) => (
            <span key={short} className="dp-weekday-label" role="columnheader" aria-label={full}>
              {short}
            </span>
          ))}
        </div>
        <div
          id="datepicker-grid"
          role="grid"
          aria-label="Calendar"
          className="dp-scroll-area"
          ref={scrollRef}
        >
          <div
            role="presentation"
            style={{ height: virtualizer.getTotalSize(), position: "relative" }}
          >
            {rows.map((row) => {
              const days = weekDays(row.index);
              return (
                <div
                  key={row.key}
                  role="row"
                  className={cn(
                    "dp-week-row",
                    days.some((day) => day.getDate() === 1) && "dp-week-row--month-start",
                  )}
                  style={{
                    position: "absolute",
                    top: 0,
                    left: 0,
                    right: 0,
                    height: rowHeight,
                    transform: `translateY(${row.start}px)`,
                  }}
                >
                  {days.map((day) => (
                    <DayCell
                      key={day.getTime()}
                      day={day}
                      selected={isSameDay(day, selected)}
                      monthShown={
                        day.getDate() === 1 ||
                        (labelledDay === day.getTime() && isSameDay(day, selected))
                      }
                      dimmed={scrolling}
                      onClick={onDayClick}
                    />
                  ))}
                </div>
              );
            })}
          </div>
        </div>
        <div className="dp-sr-only" aria-live="polite">
          {format(selected, "MMMM yyyy")}
        </div>
        <div
          className={cn("dp-month-overlay", scrolling && "dp-month-overlay--visible")}
          aria-hidden="true"
        >
          {overlayMonth}
        </div>
      </div>
    </div>
  );
}

interface DayCellProps {
  day: Date;
  selected: boolean;
  monthShown: boolean;
  dimmed: boolean;
  onClick: (day: Date) => void;
}

function DayCell({ day, selected, monthShown, dimmed, onClick }: DayCellProps) {
  const today = isToday(day);
  return (
    <button
      type="button"
      role="gridcell"
      id={`date-${toDateValue(day)}`}
      aria-label={format(day, "EEEE, MMMM d, yyyy")}
      aria-selected={selected}
      aria-current={today ? "date" : undefined}
      tabIndex={selected ? 0 : -1}
      className={cn(
        "dp-cell",
        selected ? "dp-cell--selected" : today ? "dp-cell--today" : "dp-cell--default",
        dimmed && "dp-cell--dimmed",
      )}
      // The search field keeps the focus; a click commits without taking it away.
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => onClick(day)}
    >
      <span
        className={cn(
          "dp-cell-month",
          monthShown ? "dp-cell-month--visible" : "dp-cell-month--hidden",
          selected ? "dp-cell-month--selected" : "dp-cell-month--default",
        )}
      >
        {format(day, "MMM")}
      </span>
      <span className="dp-cell-day">{day.getDate()}</span>
    </button>
  );
}
