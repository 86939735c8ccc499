import { addDays, startOfWeek } from "date-fns";
import { describe, expect, it } from "vitest";
import { toDateValue } from "./dates";
import {
  GRID_START,
  WEEK_COUNT,
  centredOffset,
  dayForKey,
  offsetAfterKeyMove,
  overlayMonthLabel,
  rowHeightFor,
  weekDays,
  weekIndexOf,
  weekStart,
} from "./week-grid";

const day = (text: string) => {
  const [y, m, d] = text.split("-").map(Number);
  return new Date(y, m - 1, d);
};

describe("picker keys", () => {
  const now = new Date(2025, 2, 12, 23, 30);

  it.each([
    ["2025-01-31", "PageDown", "2025-02-28"],
    ["2024-01-31", "PageDown", "2024-02-28"],
    ["2024-02-29", "PageUp", "2024-02-01"],
    ["2024-02-29", "PageDown", "2024-03-28"],
    ["2024-12-20", "PageDown", "2025-01-17"],
    ["2025-01-10", "PageUp", "2024-12-13"],
    ["2024-12-31", "ArrowRight", "2025-01-01"],
    ["2025-01-01", "ArrowLeft", "2024-12-31"],
    ["2025-01-03", "ArrowUp", "2024-12-27"],
    ["2024-12-28", "ArrowDown", "2025-01-04"],
    // Los Angeles moves its clocks on 9 March 2025: a week later is still a local midnight.
    ["2025-03-08", "ArrowDown", "2025-03-15"],
    ["2025-11-01", "ArrowRight", "2025-11-02"],
    ["2019-06-01", "Home", "2025-03-12"],
  ])("from %s, %s selects %s", (from, key, to) => {
    const selected = dayForKey(key, day(from), now);
    expect(selected && toDateValue(selected)).toBe(to);
    expect(selected?.getHours()).toBe(0);
  });

  it.each(["End", "Enter", "a", "constructor", "toString"])("%s selects nothing", (key) => {
    expect(dayForKey(key, day("2025-03-10"), now)).toBeNull();
  });
});

describe("week rows", () => {
  it("spans Monday 3 January 2000 to Sunday 30 August 2099", () => {
    expect(toDateValue(weekStart(0))).toBe("2000-01-03");
    expect(
      weekDays(WEEK_COUNT - 1)
        .map(toDateValue)
        .at(-1),
    ).toBe("2099-08-30");
    expect(weekIndexOf(day("2000-01-02"))).toBeNull();
    expect(weekIndexOf(day("2000-01-03"))).toBe(0);
    expect(weekIndexOf(day("2000-01-09"))).toBe(0);
    expect(weekIndexOf(day("2000-01-10"))).toBe(1);
    expect(weekIndexOf(day("2099-08-30"))).toBe(WEEK_COUNT - 1);
    expect(weekIndexOf(day("2099-08-31"))).toBeNull();
  });

  it("puts every day of five years in the row of its own week, across clock changes", () => {
    for (let d = day("2023-01-01"); d < day("2028-01-01"); d = addDays(d, 1)) {
      const index = weekIndexOf(d);
      expect(index).not.toBeNull();
      const monday = weekStart(index!);
      expect(toDateValue(monday)).toBe(toDateValue(startOfWeek(d, { weekStartsOn: 1 })));
      expect(weekDays(index!).map(toDateValue)).toContain(toDateValue(d));
    }
  });

  it("starts at local midnight", () => {
    expect([GRID_START.getHours(), GRID_START.getDay()]).toEqual([0, 1]);
  });
});

describe("row geometry", () => {
  it.each([
    [14, 36.4],
    [10, 26],
    [0, 36],
    [Number.NaN, 36],
  ])("a font size of %s px gives rows of %s px", (font, height) => {
    expect(rowHeightFor(font)).toBeCloseTo(height);
  });

  it("centres a row in the viewport, never above the top", () => {
    expect(centredOffset(10, 36, 252)).toBe(252);
    expect(centredOffset(0, 36, 252)).toBe(0);
  });

  // Rows of 36 px in a viewport of 252 px (seven rows) scrolled to 360 (row 10 at the top).
  it.each([
    ["a row well inside", 12, null],
    ["the second row from the top", 11, null],
    ["the top row, only half a row from the edge", 10, 342],
    ["a row above the view", 5, 162],
    ["the row below the last whole one", 17, 414],
    ["the bottom row", 16, 378],
    ["the second row from the bottom", 15, null],
    ["a row far below", 40, 1242],
  ])("after a key move to %s the grid scrolls to %s", (_, index, offset) => {
    expect(offsetAfterKeyMove(index as number, 36, 360, 252)).toBe(offset);
  });

  it("names the month over the grid, with the year only when it is not this one", () => {
    const now = new Date(2025, 5, 1);
    expect(overlayMonthLabel(day("2025-03-03"), now)).toBe("March");
    expect(overlayMonthLabel(day("2026-03-02"), now)).toBe("March 26");
  });
});
