import { describe, expect, it } from "vitest";
import {
  buildCandidates,
  editDistance,
  findDateSuggestions,
  relativeText,
  scoreCandidate,
} from "./date-search";
import { toDateValue } from "./dates";

// Wednesday 12 March 2025, 10:00 local time.
const now = new Date(2025, 2, 12, 10, 0);
const day = (y: number, m: number, d: number) => new Date(y, m - 1, d, 10, 0);

describe("date search candidates", () => {
  it.each([
    ["3w", ["3w", "in 3 weeks", "3 weeks"]],
    ["-2d", ["-2d", "2 days ago"]],
    ["+1m", ["+1m", "in 1 months", "1 months"]],
    ["in 2", ["in 2", "in 2 days", "in 2 weeks", "in 2 months"]],
    ["in 2 w", ["in 2 w", "in 2 week", "in 2 weeks"]],
    ["next fri", ["next fri", "next friday"]],
    ["last wek", ["last wek", "last week"]],
    ["tod", ["tod", "today"]],
    ["today", ["today"]],
    ["Today", ["Today", "today"]],
    ["t", ["t", "today", "tomorrow", "tuesday", "thursday"]],
    ["thursdy", ["thursdy", "thursday"]],
    ["th", ["th", "thursday"]],
    ["5 wek", ["5 wek", "5 week"]],
    ["5 w", ["5 w", "5 week", "5 weeks"]],
    ["5 xy", ["5 xy"]],
    ["12", ["12", "12 days", "12 weeks", "12 months"]],
    ["  Fri ", ["  Fri ", "friday"]],
  ])("%j gives %j", (query, candidates) => {
    expect(buildCandidates(query)).toEqual(candidates);
  });

  it.each([
    ["", "", 0],
    ["wek", "week", 1],
    ["wek", "weeks", 2],
    ["kitten", "sitting", 3],
  ])("edit distance of %j and %j is %i", (a, b, d) => {
    expect(editDistance(a, b)).toBe(d);
  });
});

describe("date search scores", () => {
  it.each([
    ["tomorrow", "tomorrow", day(2025, 3, 13), 170],
    ["in 3 days", "in 3 days", day(2025, 3, 15), 175],
    // A prefix of the candidate's last word earns its share of 40.
    ["tod", "today", day(2025, 3, 12), 50 + (40 * 3) / 5 + 15],
    // A miss costs 15 per edit; "3 weeks" also earns the week bonus.
    ["3w", "3 weeks", day(2025, 4, 2), 50 - 15 * editDistance("3w", "weeks") + 12],
    ["x", "9 days", day(2025, 3, 21), 50 - 15 * 4 + 0],
    ["x", "2 years", day(2027, 3, 12), 50 - 15 * 5 + 8],
  ])("%j read as %j scores as expected", (query, candidate, date, score) => {
    expect(scoreCandidate(query, candidate, date, now)).toBeCloseTo(score);
  });

  it.each([
    [0, "today"],
    [1, "tomorrow"],
    [-1, "yesterday"],
    [3, "in 3 days"],
    [-4, "4 days ago"],
  ])("words a distance of %i days as %j", (days, text) => {
    expect(relativeText(days)).toBe(text);
  });
});

describe("date suggestions", () => {
  const found = (query: string) =>
    findDateSuggestions(query, now).map((s) => [s.label, toDateValue(s.date), s.relativeText]);

  it.each([
    ["   ", []],
    ["", []],
    ["tom", [["Tomorrow", "2025-03-13", "tomorrow"]]],
    ["tod", [["Today", "2025-03-12", "today"]]],
    ["3w", [["Wed 2 Apr", "2025-04-02", "in 21 days"]]],
    ["-2d", [["Mon 10 Mar", "2025-03-10", "2 days ago"]]],
    ["in 3 days", [["Sat 15 Mar", "2025-03-15", "in 3 days"]]],
    ["fri", [["Fri 14 Mar", "2025-03-14", "in 2 days"]]],
    ["th", [["Tomorrow", "2025-03-13", "tomorrow"]]],
  ])("%j suggests %j", (query, suggestions) => {
    expect(found(query)).toEqual(suggestions);
  });

  it("labels a day found through 'next' by its full weekday name", () => {
    const [first] = findDateSuggestions("next fri", now);
    expect(first.label).toBe("Friday");
    expect(first.date.getDay()).toBe(5);
    expect(first.date > now).toBe(true);
  });

  it("ranks distinct days by score, best first, and keeps one entry per day", () => {
    const suggestions = findDateSuggestions("in 2", now);
    expect(suggestions.map((s) => toDateValue(s.date))).toEqual([
      "2025-03-14",
      "2025-03-26",
      "2025-05-12",
    ]);
    const days = findDateSuggestions("1", now).map((s) => toDateValue(s.date));
    expect(new Set(days).size).toBe(days.length);
  });

  it("never gives more than five", () => {
    for (const query of ["t", "1", "2", "next", "s", "m"]) {
      expect(findDateSuggestions(query, now).length).toBeLessThanOrEqual(5);
    }
  });
});
