import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatRelativeDate } from "./dates";
import { formatRelativeDateCached } from "./relative-date-cache";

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
  ])("words %s as formatRelativeDate does, read twice", (text) => {
    const expected = formatRelativeDate(text);
    expect(formatRelativeDateCached(text)).toBe(expected);
    expect(formatRelativeDateCached(text)).toBe(expected);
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
});
