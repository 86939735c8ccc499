import { addDays, addWeeks, format, startOfDay, startOfWeek } from "date-fns";

/**
 * The date picker's week grid as numbers: which week row holds a day, how high a row is, where
 * the grid scrolls after a key move, and which day a key selects. The grid is a fixed span of
 * weeks, so a row's place follows from its index alone and no row is ever measured.
 */

/** Row 0 begins on Monday 3 January 2000, local time. */
export const GRID_START = new Date(2000, 0, 3);
/** 5,200 weeks: Monday 3 January 2000 to Sunday 30 August 2099. */
export const WEEK_COUNT = 5200;
/** A row is 2.6 times the calendar block's font size; this holds until the first measurement. */
export const ROW_HEIGHT_EM = 2.6;
export const DEFAULT_ROW_HEIGHT = 36;
/** Rows drawn beyond the visible part, before and after it. */
export const OVERSCAN_ROWS = 10;
/** The scroll area shows seven rows (18.2em). */
export const VISIBLE_ROWS = 7;

const WEEK_MS = 7 * 24 * 60 * 60 * 1000;

/** The first day of row `index`. */
export function weekStart(index: number): Date {
  return addWeeks(GRID_START, index);
}

/** The seven days of row `index`, Monday first. */
export function weekDays(index: number): Date[] {
  const monday = weekStart(index);
  return Array.from({ length: 7 }, (_, i) => addDays(monday, i));
}

/**
 * The row of a day: whole weeks from the grid's first Monday to the Monday of the day's week,
 * rounded, so that a daylight-saving hour in between does not shift it. Null outside the grid.
 */
export function weekIndexOf(day: Date): number | null {
  const monday = startOfWeek(day, { weekStartsOn: 1 });
  const index = Math.round((monday.getTime() - GRID_START.getTime()) / WEEK_MS);
  return index >= 0 && index < WEEK_COUNT ? index : null;
}

export function rowHeightFor(fontSizePx: number): number {
  return fontSizePx > 0 ? fontSizePx * ROW_HEIGHT_EM : DEFAULT_ROW_HEIGHT;
}

/** The scroll offset that puts row `index` in the middle of a viewport of `viewportHeight`. */
export function centredOffset(index: number, rowHeight: number, viewportHeight: number): number {
  return Math.max(0, index * rowHeight - (viewportHeight - rowHeight) / 2);
}

/**
 * After a key move: the new scroll offset, or null when the row already lies wholly inside the
 * viewport narrowed by half a row at top and bottom. Otherwise the least scroll that brings it
 * inside that narrowed area.
 */
export function offsetAfterKeyMove(
  index: number,
  rowHeight: number,
  scrollTop: number,
  viewportHeight: number,
): number | null {
  const rowTop = index * rowHeight;
  const rowBottom = rowTop + rowHeight;
  const top = scrollTop + rowHeight / 2;
  const bottom = scrollTop + viewportHeight - rowHeight / 2;
  if (rowTop >= top && rowBottom <= bottom) return null;
  if (rowTop < top) return Math.max(0, rowTop - rowHeight / 2);
  return rowBottom + rowHeight / 2 - viewportHeight;
}

/** The month shown over the grid while it scrolls: "March", or "March 26" in another year. */
export function overlayMonthLabel(monday: Date, now: Date = new Date()): string {
  return format(monday, monday.getFullYear() === now.getFullYear() ? "MMMM" : "MMMM yy");
}

const KEY_STEPS: ReadonlyMap<string, number> = new Map([
  ["ArrowUp", -7],
  ["ArrowDown", 7],
  ["ArrowLeft", -1],
  ["ArrowRight", 1],
  ["PageUp", -28],
  ["PageDown", 28],
]);

/**
 * The day a key selects from `selected` (the start of a local day), or null for a key that
 * selects nothing. Page keys move four weeks, so the weekday column stays the same.
 */
export function dayForKey(key: string, selected: Date, now: Date = new Date()): Date | null {
  if (key === "Home") return startOfDay(now);
  const step = KEY_STEPS.get(key);
  return step === undefined ? null : addDays(selected, step);
}
