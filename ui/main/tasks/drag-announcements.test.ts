import { QueryClient } from "@tanstack/react-query";
import { describe, expect, it } from "vitest";
import { area, project, task } from "../../test/fixtures";
import { vaultKeys } from "../data/keys";
import { ORPHAN_DROP_ID } from "../shell/sidebar-drag";
import { LOOSE_LANE_ID } from "./board/board-logic";
import { dragAnnouncements, dragElementName } from "./drag-announcements";

const client = new QueryClient();
client.setQueryData(vaultKeys.tasks(), [task("a499", { title: "Water the plants" })]);
client.setQueryData(vaultKeys.projects(), [project("p1", { title: "Garden" })]);
client.setQueryData(vaultKeys.areas(), [area("h", { title: "Home" })]);

const element = (id: string, data?: Record<string, unknown>) => ({
  id,
  data: { current: data },
});

describe("the names screen readers hear", () => {
  it.each([
    [
      "a calendar card",
      "calendar-task-2026-12-17-a499",
      { type: "calendar-task", taskId: "a499" },
      "Water the plants",
    ],
    [
      "a board card",
      "kanban-a499",
      { type: "kanban-task", taskId: "a499", status: "ready" },
      "Water the plants",
    ],
    [
      "a list row",
      "task-inbox-a499",
      { type: "task", taskId: "a499", projectId: "inbox" },
      "Water the plants",
    ],
    ["a day", "day-2026-12-19", { type: "day", date: "2026-12-19" }, "Saturday 19 December 2026"],
    [
      "a column",
      "column-ready",
      { type: "empty-column", status: "in-progress" },
      "the In Progress column",
    ],
    [
      "a lane",
      "lane-ready-p1",
      { type: "empty-swimlane", status: "ready", swimlaneId: "p1" },
      "Ready in Garden",
    ],
    [
      "the loose lane",
      "lane-done",
      { type: "empty-swimlane", status: "done", swimlaneId: LOOSE_LANE_ID },
      "Done in Loose Tasks",
    ],
    [
      "an empty project list",
      "empty-project-p1",
      { type: "empty-project", projectId: "p1" },
      "Garden",
    ],
    [
      "another empty list",
      "empty-project-today",
      { type: "empty-project", projectId: "today" },
      "the list",
    ],
    [
      "a sidebar project",
      "project-h-p1",
      { type: "project", id: "p1", containerId: "h" },
      "Garden",
    ],
    ["a sidebar area", "area-h", { type: "area", id: "h", containerId: null }, "Home"],
    ["the empty No Area group", ORPHAN_DROP_ID, undefined, "No Area"],
    ["a task no longer cached", "task-inbox-gone", { type: "task", taskId: "gone" }, null],
  ])("%s", (_name, id, data, expected) => {
    expect(dragElementName(element(id, data), client)).toBe(expected);
  });

  it("announce a drop with the title and the day, never an id", () => {
    const announce = dragAnnouncements(client);
    const active = element("calendar-task-2026-12-17-a499", {
      type: "calendar-task",
      taskId: "a499",
    });
    const over = element("day-2026-12-19", { type: "day", date: "2026-12-19" });
    const texts = [
      announce.onDragStart({ active } as never),
      announce.onDragOver({ active, over } as never),
      announce.onDragEnd({ active, over } as never),
      announce.onDragEnd({
        active: element("x-1", { type: "task", taskId: "gone" }),
        over: null,
      } as never),
    ];
    expect(texts).toEqual([
      "Picked up Water the plants.",
      "Water the plants is over Saturday 19 December 2026.",
      "Water the plants was dropped on Saturday 19 December 2026.",
      "the item was dropped.",
    ]);
  });
});
