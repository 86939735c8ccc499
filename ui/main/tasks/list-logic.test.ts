import { describe, expect, it } from "vitest";
import { task } from "../../test/fixtures";
import { dropOutcome, hoverForDragOver } from "./cross-list-logic";
import {
  headingIdOfKey,
  headingKey,
  itemKeyOfDragId,
  parseContainerId,
  parseItemDragId,
  taskDragId,
} from "./drag-ids";
import { resolveListKey, type ListKeyState } from "./list-keyboard";

const key = (k: string, mod = false, defaultPrevented = false) => ({
  key: k,
  ctrlKey: mod,
  metaKey: false,
  defaultPrevented,
});
const tasks = (selectedIndex: number | null, extra: Partial<ListKeyState> = {}): ListKeyState => ({
  selectedIndex,
  itemCount: 3,
  selectedIsTask: selectedIndex !== null,
  selectedIsHeading: false,
  canCreate: true,
  mixed: false,
  ...extra,
});

describe("list keyboard", () => {
  it.each([
    ["Down, none selected: the first", key("ArrowDown"), tasks(null), { type: "select", index: 0 }],
    ["Up, none selected: the last", key("ArrowUp"), tasks(null), { type: "select", index: 2 }],
    ["Down moves the selection", key("ArrowDown"), tasks(0), { type: "select", index: 1 }],
    ["Down on the last stays", key("ArrowDown"), tasks(2), null],
    ["Up on the first stays", key("ArrowUp"), tasks(0), null],
    ["Down in an empty list", key("ArrowDown"), tasks(null, { itemCount: 0 }), null],
    [
      "Ctrl+Down moves the task",
      key("ArrowDown", true),
      tasks(1),
      { type: "move", from: 1, to: 2 },
    ],
    ["Ctrl+Up moves the task", key("ArrowUp", true), tasks(1), { type: "move", from: 1, to: 0 }],
    ["Ctrl+Down on the last does nothing", key("ArrowDown", true), tasks(2), null],
    ["Ctrl+Up on the first does nothing", key("ArrowUp", true), tasks(0), null],
    ["Ctrl+Down with none selected does nothing", key("ArrowDown", true), tasks(null), null],
    ["Enter edits the selection", key("Enter"), tasks(1), { type: "edit", index: 1 }],
    ["Enter with none selected", key("Enter"), tasks(null), null],
    ["Escape clears", key("Escape"), tasks(1), { type: "clear-selection" }],
    ["Escape with none selected", key("Escape"), tasks(null), { type: "clear-selection" }],
    ["Space toggles", key(" "), tasks(2), { type: "toggle", index: 2 }],
    ["Space with none selected", key(" "), tasks(null), null],
  ])("%s (always handled)", (_name, input, state, action) => {
    expect(resolveListKey(input, state)).toEqual({ action, handled: true, stop: false });
  });

  it.each([
    ["Ctrl+N creates and stops", key("n", true), tasks(1), { type: "create" }, true],
    ["Ctrl+Shift+N too", key("N", true), tasks(null), { type: "create" }, true],
    ["N alone is left", key("n"), tasks(1), null, false],
    [
      "Ctrl+N without a create callback is left",
      key("n", true),
      tasks(1, { canCreate: false }),
      null,
      false,
    ],
    ["Ctrl+N an inner element handled is left", key("n", true, true), tasks(1), null, false],
    [
      "a mixed list creates even then",
      key("n", true, true),
      tasks(1, { mixed: true }),
      { type: "create" },
      true,
    ],
    ["Delete on a task does nothing", key("Delete"), tasks(1), null, false],
    [
      "Backspace deletes a selected heading",
      key("Backspace"),
      tasks(1, { mixed: true, selectedIsTask: false, selectedIsHeading: true }),
      { type: "delete-heading", index: 1 },
      true,
    ],
    [
      "Space on a heading is left",
      key(" "),
      tasks(1, { mixed: true, selectedIsTask: false, selectedIsHeading: true }),
      null,
      false,
    ],
    [
      "Space on a task of a mixed list toggles",
      key(" "),
      tasks(0, { mixed: true }),
      { type: "toggle", index: 0 },
      true,
    ],
    ["another key is left", key("a"), tasks(1), null, false],
  ])("%s", (_name, input, state, action, handled) => {
    const result = resolveListKey(input, state);
    expect(result.action).toEqual(action);
    expect(result.handled).toBe(handled);
  });
});

describe("container and drag ids", () => {
  it.each([
    ["inbox", { kind: "inbox" }],
    ["scheduled-today", { kind: "today-section", sectionId: "scheduled-today" }],
    ["overdue-due-today", { kind: "today-section", sectionId: "overdue-due-today" }],
    ["__loose-tasks-orphan__", { kind: "loose-tasks", ownerId: "orphan" }],
    ["__loose-tasks-a-b-c__", { kind: "loose-tasks", ownerId: "a-b-c" }],
    ["project-9f3a-77", { kind: "project-view", projectId: "9f3a-77" }],
    ["9f3a0c1d2e3f4a5b", { kind: "project-group", projectId: "9f3a0c1d2e3f4a5b" }],
  ])("container %j", (id, kind) => {
    expect(parseContainerId(id)).toEqual(kind);
  });

  it.each([
    // Hyphens in both the container and the task id read back against the container.
    [taskDragId("overdue-due-today", "a-1"), "overdue-due-today", { type: "task", taskId: "a-1" }],
    [taskDragId("project-p-2", "t-3"), "project-p-2", { type: "task", taskId: "t-3" }],
    ["heading-scheduled-today-h-1-2", "scheduled-today", { type: "heading", key: "heading:h-1-2" }],
    // A row of another container, a drop target, a prefix without an id.
    [taskDragId("overdue-due-today", "a-1"), "scheduled-today", null],
    ["empty-section-scheduled-today", "scheduled-today", null],
    ["task-scheduled-today-", "scheduled-today", null],
  ])("drag id %j in %j", (dragId, container, parsed) => {
    expect(parseItemDragId(dragId, container)).toEqual(parsed);
  });

  it("heading keys", () => {
    expect(headingKey("h-1")).toBe("heading:h-1");
    expect(headingIdOfKey("heading:h-1")).toBe("h-1");
    expect(headingIdOfKey("t-1")).toBeNull();
    expect(itemKeyOfDragId("heading-inbox-h", "inbox")).toBe("heading:h");
    expect(itemKeyOfDragId("task-inbox-t", "inbox")).toBe("t");
  });
});

const row = (taskId: string, projectId: string) => ({
  id: taskDragId(projectId, taskId),
  data: { type: "task", taskId, projectId },
});
const heading = (headingId: string, containerId: string) => ({
  id: `heading-${containerId}-${headingId}`,
  data: { type: "heading", headingId, containerId },
});
const empty = (projectId: string) => ({
  id: `empty-project-${projectId}`,
  data: { type: "empty-project", projectId },
});

describe("cross-list drag over", () => {
  const onlyToday = (_source: string, target: string) => target === "scheduled-today";
  it.each([
    [
      "a row of another list",
      row("b", "p-2"),
      undefined,
      { targetContainerId: "p-2", insertBeforeId: "b" },
    ],
    [
      "a heading of another list",
      heading("h", "scheduled-today"),
      undefined,
      { targetContainerId: "scheduled-today", insertBeforeId: null },
    ],
    ["an empty list", empty("p-2"), undefined, { targetContainerId: "p-2", insertBeforeId: null }],
    ["its own list", row("c", "p-1"), undefined, null],
    ["a list that refuses it", row("b", "overdue-due-today"), onlyToday, null],
    [
      "a list that accepts it",
      empty("scheduled-today"),
      onlyToday,
      { targetContainerId: "scheduled-today", insertBeforeId: null },
    ],
    ["nothing", null, undefined, null],
  ])("over %s", (_name, over, canDrop, hover) => {
    expect(hoverForDragOver(row("a", "p-1").data, over?.data, canDrop)).toEqual(hover);
  });
});

describe("cross-list drops", () => {
  const [a, b, c] = ["a", "b", "c"].map((id) => task(id));
  const tasksByProject = { "p-1": [a, b, c], "p-2": [] };
  const drop = (
    active: { id: string; data: unknown },
    over: { id: string; data: unknown } | null,
    hasItemsReorder = false,
  ) => dropOutcome({ active, over, tasksByProject, hasItemsReorder });

  it("moves a task to another list before the row it was dropped on, keeping the hover", () => {
    expect(drop(row("a", "p-1"), row("x", "p-2"))).toEqual({
      outcome: {
        type: "move",
        taskId: "a",
        sourceContainerId: "p-1",
        targetContainerId: "p-2",
        insertBeforeId: "x",
      },
      lastDroppedTaskId: "a",
      clearHover: false,
    });
    expect(drop(row("a", "p-1"), empty("p-2")).outcome).toMatchObject({
      type: "move",
      insertBeforeId: null,
    });
  });

  it("reorders within its own list, and writes the new sequence", () => {
    const result = drop(row("a", "p-1"), row("c", "p-1"));
    expect(result.outcome).toEqual({ type: "tasks-reorder", containerId: "p-1", tasks: [b, c, a] });
    expect(result).toMatchObject({ lastDroppedTaskId: "a", clearHover: true });
  });

  it("hands drag ids on to a view that reorders by items", () => {
    expect(drop(row("a", "p-1"), heading("h", "p-1"), true).outcome).toEqual({
      type: "items-reorder",
      containerId: "p-1",
      activeDragId: taskDragId("p-1", "a"),
      overDragId: "heading-p-1-h",
    });
  });

  it.each([
    ["on itself", row("a", "p-1"), row("a", "p-1")],
    ["outside any target", row("a", "p-1"), null],
    ["on a heading of its list without an items reorder", row("a", "p-1"), heading("h", "p-1")],
    ["a heading onto another list", heading("h", "scheduled-today"), row("b", "p-2")],
  ])("does nothing %s", (_name, active, over) => {
    const result = drop(active, over, false);
    expect(result.outcome).toEqual({ type: "none" });
    expect(result.lastDroppedTaskId).toBeNull();
  });

  it("reorders a heading within its own list", () => {
    expect(
      drop(heading("h", "scheduled-today"), row("b", "scheduled-today"), true).outcome,
    ).toEqual({
      type: "items-reorder",
      containerId: "scheduled-today",
      activeDragId: "heading-scheduled-today-h",
      overDragId: taskDragId("scheduled-today", "b"),
    });
  });
});
