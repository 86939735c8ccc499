import { describe, expect, it } from "vitest";
import type { Task } from "../../../shared/bindings";
import { task } from "../../../test/fixtures";
import { boardCardVariant } from "./board-logic";

describe("board card look", () => {
  // 15 March 2025, 09:30 local time.
  const now = new Date(2025, 2, 15, 9, 30);
  it.each<[string, Partial<Task>, string]>([
    ["done whatever its dates", { status: "done", due: "2025-03-01" }, "done"],
    ["dropped", { status: "dropped", deferUntil: "2025-04-01" }, "done"],
    ["deferred until tomorrow", { status: "ready", deferUntil: "2025-03-16" }, "deferred"],
    [
      "deferred until today: not any more",
      { status: "ready", deferUntil: "2025-03-15" },
      "default",
    ],
    ["deferred until later today", { deferUntil: "2025-03-15T17:00:00" }, "deferred"],
    ["due today: overdue from midnight", { status: "ready", due: "2025-03-15" }, "overdue"],
    ["due tomorrow", { status: "ready", due: "2025-03-16" }, "default"],
    ["deferred wins over overdue", { due: "2025-03-01", deferUntil: "2025-03-20" }, "deferred"],
    ["a due text of no date", { status: "ready", due: "someday" }, "default"],
  ])("%s", (_name, fields, variant) => {
    expect(boardCardVariant(task("x", fields), now)).toBe(variant);
  });
});
