// Runs west of Greenwich (Los Angeles) and far east of it (Kiritimati, UTC+14).
import { describe, expect, it } from "vitest";
import type { Task } from "../../../shared/bindings";
import { isValid } from "date-fns";
import { parseDateValue, toDateValue } from "../../../shared/dates/dates";
import { task } from "../../../test/fixtures";
import {
  calendarCardId,
  calendarCardVariant,
  calendarDrop,
  dayKeyOf,
  dayOfText,
  dayUnderDrag,
  dueTasksByDay,
  initialDayOrder,
  mergeDayOrder,
  mondayOf,
  monthGridDays,
  moveToDay,
  parseCalendarCardId,
  placeTasks,
  reorderInDay,
  weekGridDays,
  type DayOrder,
} from "./calendar-logic";

const keys = (days: Date[]) => days.map(dayKeyOf);
const ids = (tasks: readonly Task[] | undefined) => (tasks ?? []).map((t) => t.id);

describe("month grid rows", () => {
  it.each<[string, Date, number, string, string]>([
    ["March 2025 (1 March a Saturday)", new Date(2025, 2, 15), 6, "2025-02-24", "2025-04-06"],
    [
      "February 2021 (1 February a Monday, 28 days)",
      new Date(2021, 1, 1),
      4,
      "2021-02-01",
      "2021-02-28",
    ],
    ["June 2025 (30 days from a Sunday)", new Date(2025, 5, 30), 6, "2025-05-26", "2025-07-06"],
    [
      "September 2025 (from a Monday, 30 days)",
      new Date(2025, 8, 9),
      5,
      "2025-09-01",
      "2025-10-05",
    ],
  ])("%s", (_name, anchor, rows, first, last) => {
    const days = keys(monthGridDays(anchor));
    expect(days).toHaveLength(rows * 7);
    expect(days[0]).toBe(first);
    expect(days.at(-1)).toBe(last);
    // Whole local days, no day twice or left out (a daylight-saving change lies in March).
    expect(new Set(days).size).toBe(days.length);
  });

  it("the week grid runs Monday to Sunday, and a Sunday belongs to the week before", () => {
    const sunday = new Date(2025, 2, 16, 22, 30);
    expect(dayKeyOf(mondayOf(sunday))).toBe("2025-03-10");
    expect(keys(weekGridDays(mondayOf(sunday)))).toEqual([
      "2025-03-10",
      "2025-03-11",
      "2025-03-12",
      "2025-03-13",
      "2025-03-14",
      "2025-03-15",
      "2025-03-16",
    ]);
    // Across the spring change of the clocks (30 March in Europe, 9 March in America).
    expect(keys(weekGridDays(new Date(2025, 2, 3))).at(-1)).toBe("2025-03-09");
    expect(keys(weekGridDays(new Date(2025, 2, 24))).at(-1)).toBe("2025-03-30");
  });
});

describe("placement by local day", () => {
  const march = keys(monthGridDays(new Date(2025, 2, 1)));

  it("shows a task scheduled 2025-03-10 on 10 March in this time zone", () => {
    const placed = placeTasks([task("a", { status: "ready", scheduled: "2025-03-10" })], march);
    expect(ids(placed.get("2025-03-10"))).toEqual(["a"]);
    expect(ids(placed.get("2025-03-09"))).toEqual([]);
    expect(ids(placed.get("2025-03-11"))).toEqual([]);
  });

  it.each<[string, Partial<Task>, string | null]>([
    ["by its scheduled date", { scheduled: "2025-03-10", deferUntil: "2025-03-05" }, "2025-03-10"],
    ["by defer-until without a scheduled date", { deferUntil: "2025-03-05" }, "2025-03-05"],
    ["a date and time by its local day", { scheduled: "2025-03-12T23:30:00" }, "2025-03-12"],
    ["a neighbouring month's day shown in the grid", { scheduled: "2025-04-06" }, "2025-04-06"],
    ["not when the day is not shown", { scheduled: "2025-04-07" }, null],
    ["not with neither date", { due: "2025-03-10" }, null],
    ["not a free phrase", { scheduled: "next week" }, null],
    [
      "an unreadable scheduled text does not fall back",
      { scheduled: "soon", deferUntil: "2025-03-05" },
      null,
    ],
    ["not a dropped task", { status: "dropped", scheduled: "2025-03-10" }, null],
    ["a done task", { status: "done", scheduled: "2025-03-10" }, "2025-03-10"],
  ])("%s", (_name, fields, day) => {
    const placed = placeTasks([task("t", fields)], march);
    const where = [...placed].filter(([, list]) => list.length > 0).map(([key]) => key);
    expect(where).toEqual(day === null ? [] : [day]);
  });

  it("keeps the given order within a day", () => {
    const placed = placeTasks(
      [
        task("b", { scheduled: "2025-03-10" }),
        task("a", { deferUntil: "2025-03-10" }),
        task("c", { scheduled: "2025-03-10" }),
      ],
      march,
    );
    expect(ids(placed.get("2025-03-10"))).toEqual(["b", "a", "c"]);
  });

  it("reads date texts as local days", () => {
    expect(dayOfText("2025-03-01")).toBe("2025-03-01");
    expect(dayOfText("2025-12-31")).toBe("2025-12-31");
    expect(dayOfText("2025-03-10T00:15:00")).toBe("2025-03-10");
    expect(dayOfText("")).toBeNull();
    expect(dayOfText("tomorrow")).toBeNull();
  });

  // Texts that name no existing day roll over as the platform's dates do, like toDateValue.
  it.each<[string, string | null]>([
    ["2024-02-29", "2024-02-29"],
    ["2025-02-29", "2025-03-01"],
    ["2000-02-29", "2000-02-29"],
    ["1900-02-29", "1900-03-01"],
    ["2025-04-31", "2025-05-01"],
    ["2025-13-01", "2026-01-01"],
    ["2025-00-10", "2024-12-10"],
    ["2025-03-00", "2025-02-28"],
    ["0050-01-01", "1950-01-01"],
    ["1000-01-01", "1000-01-01"],
    ["9999-12-31", "9999-12-31"],
    ["2025-3-1", "2025-03-01"],
    ["not a date", null],
  ])("reads %s as %s, as toDateValue does", (text, day) => {
    expect(dayOfText(text)).toBe(day);
    const date = parseDateValue(text);
    expect(dayOfText(text)).toBe(isValid(date) ? toDateValue(date) : null);
  });

  it.each([
    new Date(2025, 0, 5),
    new Date(2025, 11, 31, 23, 59),
    new Date(999, 5, 1),
    new Date(12000, 0, 1),
  ])("writes the day of %s as toDateValue does", (date) => {
    expect(dayKeyOf(date)).toBe(toDateValue(date));
  });
});

describe("calendar card look and due list", () => {
  const today = "2025-03-12";
  it.each<[string, Partial<Task>, string]>([
    ["done", { status: "done", scheduled: "2025-03-12", due: "2025-03-01" }, "done"],
    ["placed by defer-until", { deferUntil: "2025-05-05" }, "deferred"],
    ["scheduled, due yesterday", { scheduled: "2025-03-12", due: "2025-03-11" }, "overdue"],
    ["scheduled, due today", { scheduled: "2025-03-12", due: "2025-03-12" }, "overdue"],
    ["scheduled, due tomorrow", { scheduled: "2025-03-12", due: "2025-03-13" }, "default"],
    ["due without a scheduled date", { deferUntil: "2025-03-01", due: "2025-03-01" }, "deferred"],
    ["scheduled, due text of no date", { scheduled: "2025-03-12", due: "later" }, "default"],
    [
      "dragged from its defer-until day",
      { scheduled: "2025-05-07", deferUntil: "2025-05-05" },
      "default",
    ],
  ])("%s", (_name, fields, variant) => {
    expect(calendarCardVariant(task("x", { status: "ready", ...fields }), today)).toBe(variant);
  });

  it("lists the open tasks due on each day, wherever they are placed", () => {
    const week = keys(weekGridDays(new Date(2025, 2, 10)));
    const due = dueTasksByDay(
      [
        task("mon-due-wed", { status: "ready", scheduled: "2025-03-10", due: "2025-03-12" }),
        task("done-due-wed", { status: "done", due: "2025-03-12" }),
        task("dropped-due-wed", { status: "dropped", due: "2025-03-12" }),
        task("due-sun", { status: "blocked", due: "2025-03-16" }),
        task("due-later", { status: "ready", due: "2025-03-17" }),
      ],
      week,
    );
    expect(ids(due.get("2025-03-12"))).toEqual(["mon-due-wed"]);
    expect(ids(due.get("2025-03-16"))).toEqual(["due-sun"]);
    expect([...due.values()].flat()).toHaveLength(2);
  });
});

describe("calendar drag ids", () => {
  it.each<[string, { day: string; taskId: string } | null]>([
    [calendarCardId("2025-03-10", "abc"), { day: "2025-03-10", taskId: "abc" }],
    [
      calendarCardId("2025-03-10", "a-b-2025-01-01"),
      { day: "2025-03-10", taskId: "a-b-2025-01-01" },
    ],
    ["calendar-task-2025-3-10-abc", null],
    ["day-2025-03-10", null],
    ["calendar-task-2025-03-10-", null],
  ])("%s", (id, parsed) => {
    expect(parseCalendarCardId(id)).toEqual(parsed);
  });

  it("tells the day under the pointer from a cell or a card", () => {
    expect(dayUnderDrag({ id: "day-2025-03-11", data: { type: "day", date: "2025-03-11" } })).toBe(
      "2025-03-11",
    );
    expect(dayUnderDrag({ id: calendarCardId("2025-03-12", "x"), data: {} })).toBe("2025-03-12");
    expect(dayUnderDrag(null)).toBeNull();
  });
});

describe("order within a day", () => {
  const days = ["2025-03-10", "2025-03-11"];
  const order: DayOrder = { "2025-03-10": ["a", "b", "c"], "2025-03-11": ["d"] };

  it("reorders within a day and moves to another at an index or the end", () => {
    expect(reorderInDay(order, "2025-03-10", "c", "a")["2025-03-10"]).toEqual(["c", "a", "b"]);
    expect(reorderInDay(order, "2025-03-10", "a", "c")["2025-03-10"]).toEqual(["b", "c", "a"]);
    expect(reorderInDay(order, "2025-03-10", "a", "d")).toBe(order);
    expect(moveToDay(order, "b", "2025-03-10", "2025-03-11", 0)).toEqual({
      "2025-03-10": ["a", "c"],
      "2025-03-11": ["b", "d"],
    });
    expect(moveToDay(order, "b", "2025-03-10", "2025-03-11")["2025-03-11"]).toEqual(["d", "b"]);
  });

  it("keeps stored ids still placed, appends new ones, and stays the same object unchanged", () => {
    const placed = new Map([
      ["2025-03-10", [task("c"), task("a"), task("e")]],
      ["2025-03-11", [task("d")]],
    ]);
    const tasksOfDay = (day: string) => placed.get(day) ?? [];
    const merged = mergeDayOrder(order, days, tasksOfDay);
    expect(merged).toEqual({ "2025-03-10": ["a", "c", "e"], "2025-03-11": ["d"] });
    expect(merged["2025-03-11"]).toBe(order["2025-03-11"]);
    expect(mergeDayOrder(merged, days, tasksOfDay)).toBe(merged);
    expect(initialDayOrder(days, tasksOfDay)).toEqual({
      "2025-03-10": ["c", "a", "e"],
      "2025-03-11": ["d"],
    });
  });
});

describe("calendar drop rules", () => {
  const order: DayOrder = { "2025-03-10": ["a", "b"], "2025-03-12": ["c", "d"] };
  const card = (day: string, id: string) => ({ id: calendarCardId(day, id), data: {} });
  const cell = (day: string) => ({ id: `day-${day}`, data: { type: "day", date: day } });
  const exists = (id: string) => id !== "gone";

  it.each<[string, string, { id: string; data: unknown } | null, object]>([
    [
      "onto another day: to its end",
      calendarCardId("2025-03-10", "a"),
      cell("2025-03-12"),
      { type: "move", taskId: "a", from: "2025-03-10", to: "2025-03-12" },
    ],
    [
      "onto its own day: nothing",
      calendarCardId("2025-03-10", "a"),
      cell("2025-03-10"),
      { type: "none" },
    ],
    [
      "onto a card of its day: reorder only",
      calendarCardId("2025-03-10", "b"),
      card("2025-03-10", "a"),
      { type: "reorder", day: "2025-03-10", taskId: "b", targetId: "a" },
    ],
    [
      "onto itself: nothing",
      calendarCardId("2025-03-10", "a"),
      card("2025-03-10", "a"),
      { type: "none" },
    ],
    [
      "onto a card of another day: before it",
      calendarCardId("2025-03-10", "a"),
      card("2025-03-12", "d"),
      { type: "move", taskId: "a", from: "2025-03-10", to: "2025-03-12", index: 1 },
    ],
    ["onto nothing", calendarCardId("2025-03-10", "a"), null, { type: "none" }],
    ["a dragged id of another form", "task-inbox-a", cell("2025-03-12"), { type: "none" }],
    [
      "onto an element of another form",
      calendarCardId("2025-03-10", "a"),
      { id: "column-ready", data: {} },
      { type: "none" },
    ],
    [
      "a task deleted meanwhile",
      calendarCardId("2025-03-10", "gone"),
      cell("2025-03-12"),
      { type: "none" },
    ],
  ])("%s", (_name, activeId, over, expected) => {
    expect(calendarDrop({ activeId, over, order, taskExists: exists })).toEqual(expected);
  });
});
