import { describe, expect, it } from "vitest";
import type { Task } from "../../../shared/bindings";
import { project, task } from "../../../test/fixtures";
import {
  buildStatusColumns,
  buildSwimlaneBoard,
  kanbanDropActions,
  LOOSE_LANE_ID,
  mergeLaneOrder,
  previewAfterDragOver,
  previewForDragStart,
  type KanbanDragData,
} from "./board-logic";

const ids = (tasks: readonly Task[]) => tasks.map((t) => t.id);

describe("status board columns", () => {
  it("puts each task under its status in the given order, in the board's column order", () => {
    const columns = buildStatusColumns([
      task("a", { status: "ready" }),
      task("b", { status: "done" }),
      task("c", { status: "ready" }),
      task("a", { status: "ready" }),
      task("d", { status: "dropped" }),
    ]);
    expect(Object.keys(columns)).toEqual([
      "inbox",
      "icebox",
      "ready",
      "in-progress",
      "blocked",
      "done",
      "dropped",
    ]);
    expect(ids(columns.ready)).toEqual(["a", "c"]);
    expect(ids(columns.done)).toEqual(["b"]);
    expect(ids(columns.dropped)).toEqual(["d"]);
  });
});

describe("swimlane board", () => {
  const alpha = project("p-alpha", { title: "Alpha" });
  const alphabet = project("p-alphabet", { title: "Alphabet" });
  // "[[Alphabet]]" contains both titles: the area views list it under both projects.
  const shared = task("shared", { status: "ready", project: "[[Alphabet]]" });
  const own = task("own", { status: "blocked", project: "[[Alpha]]" });
  const loose = task("loose", { status: "ready" });
  const finished = task("finished", { status: "done", project: "[[Alpha]]" });

  it("shows a task whose reference names two lane titles once, in the first lane", () => {
    const board = buildSwimlaneBoard(
      [alpha, alphabet],
      { "p-alpha": [shared, own, finished], "p-alphabet": [shared] },
      [loose],
    );
    expect(ids(board.projectLanes[0].cells.ready)).toEqual(["shared"]);
    expect(ids(board.projectLanes[1].cells.ready)).toEqual([]);
    expect(ids(board.perStatus.ready)).toEqual(["shared", "loose"]);
    expect(ids(board.perStatus.blocked)).toEqual(["own"]);
    expect(board.laneOfTask.get("shared")).toBe("p-alpha");
    expect(board.laneOfTask.get("loose")).toBe(LOOSE_LANE_ID);
    // Finished tasks have no column.
    expect(board.laneOfTask.has("finished")).toBe(false);
  });

  it("has no loose lane without loose tasks, and ignores tasks of projects not given", () => {
    const board = buildSwimlaneBoard([alpha], { "p-alpha": [own], other: [shared] });
    expect(board.loose).toBeNull();
    expect(ids(board.perStatus.ready)).toEqual([]);
    expect(board.projectLanes.map((lane) => lane.id)).toEqual(["p-alpha"]);
  });
});

describe("board drag preview", () => {
  const dragged = task("a", { status: "ready" });
  const start = previewForDragStart(
    { type: "kanban-task", taskId: "a", status: "ready", swimlaneId: "p1" },
    (id) => (id === "a" ? dragged : undefined),
  )!;

  it("starts from a card only, and not for a task that is gone", () => {
    expect(start).toMatchObject({
      sourceStatus: "ready",
      currentStatus: "ready",
      sourceSwimlaneId: "p1",
      currentSwimlaneId: "p1",
      overTaskId: null,
    });
    expect(previewForDragStart({ type: "empty-column", status: "ready" }, () => dragged)).toBe(
      null,
    );
    expect(
      previewForDragStart({ type: "kanban-task", taskId: "x", status: "ready" }, () => undefined),
    ).toBe(null);
  });

  it.each<[string, unknown, object | "same"]>([
    ["nothing under the pointer keeps it", null, "same"],
    ["its own column keeps it", { type: "empty-column", status: "ready" }, "same"],
    [
      "a card gives its status, lane and itself",
      { type: "kanban-task", taskId: "b", status: "blocked", swimlaneId: "p2" },
      { currentStatus: "blocked", currentSwimlaneId: "p2", overTaskId: "b" },
    ],
    [
      "a column body keeps the lane",
      { type: "empty-column", status: "done" },
      { currentStatus: "done", currentSwimlaneId: "p1", overTaskId: null },
    ],
    [
      "a lane body gives its status and lane",
      { type: "empty-swimlane", status: "inbox", swimlaneId: LOOSE_LANE_ID },
      { currentStatus: "inbox", currentSwimlaneId: LOOSE_LANE_ID, overTaskId: null },
    ],
  ])("%s", (_name, over, expected) => {
    const next = previewAfterDragOver(start, over);
    if (expected === "same") expect(next).toBe(start);
    else expect(next).toMatchObject({ ...expected, sourceStatus: "ready", sourceSwimlaneId: "p1" });
  });
});

describe("board drop rules", () => {
  const r1 = task("r1", { status: "ready" });
  const r2 = task("r2", { status: "ready" });
  const r3 = task("r3", { status: "ready" });
  const perStatus = { ready: [r1, r2, r3], "in-progress": [] };
  const card = (taskId: string, status = "ready", swimlaneId?: string): KanbanDragData =>
    ({ type: "kanban-task", taskId, status, swimlaneId }) as KanbanDragData;
  const exists = () => true;

  it.each<[string, unknown, unknown, object[]]>([
    ["onto nothing: no change", card("r1"), null, []],
    ["a dragged element that is no card: no change", { type: "task" }, card("r2"), []],
    ["onto an unknown element: no change", card("r1"), { type: "day", date: "2025-03-01" }, []],
    ["onto itself: no change", card("r1"), card("r1"), []],
    [
      "onto its own column's body: no change",
      card("r1"),
      { type: "empty-column", status: "ready" },
      [],
    ],
    [
      "onto an empty column: the status only",
      card("r1"),
      { type: "empty-column", status: "in-progress" },
      [{ type: "status-change", taskId: "r1", status: "in-progress" }],
    ],
    [
      "onto a card of another column: the status only, no reorder",
      card("r1"),
      card("b1", "blocked"),
      [{ type: "status-change", taskId: "r1", status: "blocked" }],
    ],
    [
      "the third card onto the first: the column reordered third, first, second",
      card("r3"),
      card("r1"),
      [{ type: "reorder", status: "ready", swimlaneId: null, tasks: [r3, r1, r2] }],
    ],
    [
      "the first card onto the third",
      card("r1"),
      card("r3"),
      [{ type: "reorder", status: "ready", swimlaneId: null, tasks: [r2, r3, r1] }],
    ],
    ["onto a card the column does not hold: nothing", card("r1"), card("gone"), []],
  ])("status board: %s", (_name, active, over, expected) => {
    expect(kanbanDropActions({ active, over, perStatus, taskExists: exists })).toEqual(expected);
  });

  it("does nothing for a task deleted while it was dragged", () => {
    expect(
      kanbanDropActions({
        active: card("r1"),
        over: { type: "empty-column", status: "done" },
        perStatus,
        taskExists: () => false,
      }),
    ).toEqual([]);
  });

  // Swimlanes: r1, r2 loose; a1, a2 in project A; b1 in project B; all ready.
  const a1 = task("a1", { status: "ready", project: "[[A]]" });
  const a2 = task("a2", { status: "ready", project: "[[A]]" });
  const b1 = task("b1", { status: "ready", project: "[[B]]" });
  const lanes = new Map([
    ["a1", "A"],
    ["a2", "A"],
    ["b1", "B"],
    ["r1", LOOSE_LANE_ID],
    ["r2", LOOSE_LANE_ID],
  ]);
  const lanePerStatus = { ready: [a1, a2, b1, r1, r2], blocked: [] };
  const L = LOOSE_LANE_ID;

  it.each<[string, unknown, unknown, object[]]>([
    [
      "a loose card onto a project's lane in another column: the lane first, then the status",
      card("r1", "ready", L),
      { type: "empty-swimlane", status: "blocked", swimlaneId: "A" },
      [
        { type: "lane-change", taskId: "r1", swimlaneId: "A" },
        { type: "status-change", taskId: "r1", status: "blocked" },
      ],
    ],
    [
      "a project card into the loose lane of its column: the lane only",
      card("a1", "ready", "A"),
      { type: "empty-swimlane", status: "ready", swimlaneId: L },
      [{ type: "lane-change", taskId: "a1", swimlaneId: L }],
    ],
    [
      "onto a card of another lane in its column: the lane only, no reorder",
      card("a1", "ready", "A"),
      card("b1", "ready", "B"),
      [{ type: "lane-change", taskId: "a1", swimlaneId: "B" }],
    ],
    [
      "onto another column's body: the status, the lane kept",
      card("a1", "ready", "A"),
      { type: "empty-column", status: "blocked" },
      [{ type: "status-change", taskId: "a1", status: "blocked" }],
    ],
    [
      "within the loose lane: that lane's cards reordered",
      card("r2", "ready", L),
      card("r1", "ready", L),
      [{ type: "reorder", status: "ready", swimlaneId: L, tasks: [r2, r1] }],
    ],
    [
      "within a project lane: that lane's cards reordered",
      card("a2", "ready", "A"),
      card("a1", "ready", "A"),
      [{ type: "reorder", status: "ready", swimlaneId: "A", tasks: [a2, a1] }],
    ],
  ])("swimlane board: %s", (_name, active, over, expected) => {
    expect(
      kanbanDropActions({
        active,
        over,
        perStatus: lanePerStatus,
        laneOfTask: lanes,
        taskExists: exists,
      }),
    ).toEqual(expected);
  });
});

describe("lane merge", () => {
  const t = (id: string) => task(id);
  it.each<[string, string[], string[], string[]]>([
    // Loose tasks of every status in the area's order; the board reorders the Ready ones.
    [
      "reordered places swap, others stay",
      ["r1", "b1", "r2", "b2", "r3"],
      ["r3", "r1", "r2"],
      ["r3", "b1", "r1", "b2", "r2"],
    ],
    ["an unchanged order stays", ["r1", "b1", "r2"], ["r1", "r2"], ["r1", "b1", "r2"]],
    ["reordered tasks the order lacks come last", ["b1", "r1"], ["r2", "r1"], ["b1", "r2", "r1"]],
    ["an empty full order takes the reordered", [], ["r2", "r1"], ["r2", "r1"]],
  ])("%s", (_name, full, reordered, expected) => {
    const merged = ids(mergeLaneOrder(full.map(t), reordered.map(t)));
    expect(merged).toEqual(expected);
    expect(new Set(merged).size).toBe(merged.length);
  });
});
