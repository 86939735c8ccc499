import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  calendarDay,
  daysFromToday,
  formatRelativeDate,
  formatShortDate,
  isPastDate,
  isPastDay,
  isTodayDate,
  localCalendarDay,
  parseDateValue,
  toDateValue,
  todayValue,
} from "./dates";

// Wednesday 12 March 2025, 23:30 local time: late in the day, so UTC-based slips change the date.
const now = () => new Date(2025, 2, 12, 23, 30);

describe("date helpers", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(now());
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("runs in a time zone away from UTC", () => {
    expect(["America/Los_Angeles", "Pacific/Kiritimati"]).toContain(process.env.TZ);
    expect(new Date(2025, 0, 1).getTimezoneOffset()).not.toBe(0);
  });

  it("reads a calendar date as local midnight and round-trips it", () => {
    const date = parseDateValue("2025-03-10");
    expect([date.getFullYear(), date.getMonth(), date.getDate(), date.getHours()]).toEqual([
      2025, 2, 10, 0,
    ]);
    expect(toDateValue(date)).toBe("2025-03-10");
    expect(todayValue()).toBe("2025-03-12");
  });

  it("reads a UTC timestamp as the local day of that instant", () => {
    const text = "2025-03-10T23:30:00Z";
    const expected = toDateValue(new Date(Date.UTC(2025, 2, 10, 23, 30)));
    expect(formatShortDate(text)).toBe(`${Number(expected.slice(8))} Mar`);
    // Los Angeles is behind UTC (still the 10th); Kiritimati is 14 hours ahead (the 11th).
    expect(expected).toBe(process.env.TZ === "Pacific/Kiritimati" ? "2025-03-11" : "2025-03-10");
  });

  it.each([
    ["2025-03-10", "10 Mar"],
    ["2024-03-10", "10 Mar 24"],
    ["2026-12-01", "1 Dec 26"],
    ["next tuesday", "next tuesday"],
    ["2025-3-10", "10 Mar"],
    ["", ""],
  ])("shows %s in short form as %s", (text, shown) => {
    expect(formatShortDate(text)).toBe(shown);
  });

  it.each([
    ["2025-03-12", "Today"],
    ["2025-03-13", "Tomorrow"],
    ["2025-03-11", "Yesterday"],
    ["2025-03-09", "Last Sun"],
    ["2025-03-06", "Last Thu"],
    ["2025-03-05", "5 Mar"],
    ["2025-03-14", "Fri"],
    ["2025-03-18", "Tue"],
    ["2025-03-19", "19 Mar"],
    ["2026-03-19", "19 Mar 26"],
    ["soon", "soon"],
  ])("shows %s relatively as %s", (text, shown) => {
    expect(formatRelativeDate(text)).toBe(shown);
  });

  it.each([
    ["2025-03-11", true, false],
    ["2025-03-12", false, true],
    ["2025-03-13", false, false],
    ["2024-12-31", true, false],
    ["2026-01-01", false, false],
    // A day past the month's end is read as the days after it: 41 February is 13 March.
    ["2025-02-30", true, false],
    ["2025-02-41", false, false],
    ["2025-03-11T23:59", true, false],
    ["2025-03-12T00:00", false, true],
    ["garbage", false, false],
  ])("tests %s: past %s, today %s", (text, past, today) => {
    expect(isPastDate(text)).toBe(past);
    expect(isPastDay(text)).toBe(past);
    expect(isTodayDate(text)).toBe(today);
  });

  it.each([
    ["2025-03-12"],
    ["2025-03-09"], // Los Angeles moves its clocks that day
    ["2024-02-29"],
    ["2025-02-41"],
    ["2025-00-01"],
    ["0050-06-15"],
    ["1969-12-31"],
  ])("counts %s as the day parseDateValue reads", (text) => {
    expect(calendarDay(text)).toBe(localCalendarDay(parseDateValue(text)));
  });

  it.each([["2025-03-12T10:00"], ["2025-3-12"], ["today"], [""]])(
    "counts no day for %j",
    (text) => {
      expect(calendarDay(text)).toBeNull();
    },
  );

  it("counts whole days between calendar dates, across a daylight-saving change", () => {
    expect(calendarDay("2025-03-10")! - calendarDay("2025-03-08")!).toBe(2);
    expect(calendarDay("2025-03-12")).toBe(localCalendarDay(now()));
  });

  it("counts whole calendar days across a daylight-saving change", () => {
    // Los Angeles moves its clocks on 9 March 2025; the count must still be whole days.
    expect(daysFromToday(parseDateValue("2025-03-01"))).toBe(-11);
    expect(daysFromToday(parseDateValue("2025-11-10"))).toBe(243);
  });
});
