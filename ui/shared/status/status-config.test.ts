import { describe, expect, it } from "vitest";
import {
  boardColumnStatuses,
  initiallyExpandedStatuses,
  isTaskStatus,
  primaryProjectStatuses,
  primaryTaskStatuses,
  projectStatusConfig,
  projectStatusDisplay,
  secondaryProjectStatuses,
  secondaryTaskStatuses,
  swimlaneColumnStatuses,
  taskStatusConfig,
  taskStatusDisplay,
  toggledStatus,
} from "./status-config";

describe("status configuration", () => {
  it("labels task and project in-progress differently, sharing the colour", () => {
    expect(taskStatusConfig["in-progress"].label).toBe("In Progress");
    expect(projectStatusConfig["in-progress"].label).toBe("Active");
    expect(projectStatusConfig["in-progress"].color).toBe(taskStatusConfig["in-progress"].color);
    expect(Object.keys(taskStatusConfig)).toHaveLength(7);
    expect(Object.keys(projectStatusConfig)).toEqual([
      "planning",
      "ready",
      "in-progress",
      "blocked",
      "paused",
      "done",
    ]);
  });

  it("gives no entry for a text that is no status", () => {
    expect(taskStatusDisplay("active")).toBeUndefined();
    expect(taskStatusDisplay("toString")).toBeUndefined();
    expect(projectStatusDisplay("inbox")).toBeUndefined();
    expect(projectStatusDisplay("paused")?.label).toBe("Paused");
  });

  it("lists picker groups and board columns in their orders", () => {
    expect([...primaryTaskStatuses, ...secondaryTaskStatuses]).toEqual([
      "inbox",
      "ready",
      "in-progress",
      "blocked",
      "done",
      "icebox",
      "dropped",
    ]);
    expect([...primaryProjectStatuses, ...secondaryProjectStatuses]).toEqual([
      "planning",
      "ready",
      "in-progress",
      "blocked",
      "paused",
      "done",
    ]);
    expect(boardColumnStatuses.map((s) => taskStatusConfig[s].label)).toEqual([
      "Inbox",
      "Icebox",
      "Ready",
      "In Progress",
      "Blocked",
      "Done",
      "Dropped",
    ]);
    expect(initiallyExpandedStatuses).toEqual(["ready", "in-progress", "blocked"]);
    expect(swimlaneColumnStatuses).toEqual(["inbox", "icebox", "ready", "in-progress", "blocked"]);
  });

  it.each([
    ["in-progress", true],
    ["active", false],
    ["Done", false],
    ["constructor", false],
    [undefined, false],
  ])("accepts %s from outside as a task status: %s", (value, accepted) => {
    expect(isTaskStatus(value)).toBe(accepted);
  });

  it.each([
    ["done", "ready"],
    ["dropped", "done"],
    ["inbox", "done"],
    ["blocked", "done"],
  ] as const)("toggles the checkbox of a %s task to %s", (from, to) => {
    expect(toggledStatus(from)).toBe(to);
  });
});
