import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatRelativeDate, isPastDate } from "./dates";
import { formatRelativeDateCached, isPastDateCached } from "./relative-date-cache";

describe("cached relative dates", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    // Wednesday 12 March 2025, late in the day.
    vi.setSystemTime(new Date(2025, 2, 12, 23, 30));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    "2025-03-12",
    "2025-03-13",
    "2025-03-11",
    "2025-03-08",
    "2025-03-16",
    "2025-04-30",
    "2024-12-25",
    "2025-03-12T23:45:00",
    "no date",
  ])("words and dates %s as the uncached helpers do, read twice", (text) => {
    const expected = formatRelativeDate(text);
    expect(formatRelativeDateCached(text)).toBe(expected);
    expect(formatRelativeDateCached(text)).toBe(expected);
    const past = isPastDate(text);
    expect(isPastDateCached(text)).toBe(past);
    expect(isPastDateCached(text)).toBe(past);
  });

  it("words a text anew once the day has changed", () => {
    expect(formatRelativeDateCached("2025-03-13")).toBe("Tomorrow");
    vi.setSystemTime(new Date(2025, 2, 13, 0, 5));
    expect(formatRelativeDateCached("2025-03-13")).toBe("Today");
    // The same day of the next month is another day.
    vi.setSystemTime(new Date(2025, 3, 13, 9, 0));
    expect(formatRelativeDateCached("2025-04-14")).toBe("Tomorrow");
    expect(formatRelativeDateCached("2025-03-13")).toBe(formatRelativeDate("2025-03-13"));
  });

  it("tells a past date anew once the day has changed", () => {
    expect(isPastDateCached("2025-03-12")).toBe(false);
    vi.setSystemTime(new Date(2025, 2, 13, 0, 5));
    expect(isPastDateCached("2025-03-12")).toBe(true);
    expect(isPastDateCached("2025-03-13")).toBe(false);
  });
});
