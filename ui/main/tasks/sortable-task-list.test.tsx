import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../../shared/bindings";
import { task } from "../../test/fixtures";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { TaskList, type TaskListProps, VIRTUALIZE_FROM } from "./sortable-task-list";

/** A view around a TaskList: it creates after the given task, deletes and reorders in memory. */
function renderList(
  initial: Task[],
  options: { failCreate?: boolean; extra?: Partial<TaskListProps> } = {},
) {
  const spies = {
    onTaskTitleChange: vi.fn<(taskId: string, title: string) => void>(),
    onTaskStatusToggle: vi.fn<(taskId: string) => void>(),
    onDeleteTask: vi.fn<(taskId: string) => void>(),
    onTasksReorder: vi.fn<(ids: string[]) => void>(),
    created: [] as string[],
  };
  let setTasksOutside: (tasks: Task[]) => void = () => {};
  function View() {
    const [tasks, setTasks] = useState(initial);
    const [autoEdit, setAutoEdit] = useState<string | null>(null);
    setTasksOutside = setTasks;
    return (
      <TaskList
        tasks={tasks}
        projectId="inbox"
        onTaskTitleChange={spies.onTaskTitleChange}
        onTaskStatusToggle={spies.onTaskStatusToggle}
        onDeleteTask={(id) => {
          spies.onDeleteTask(id);
          setTasks((list) => list.filter((t) => t.id !== id));
        }}
        onTasksReorder={(next) => {
          spies.onTasksReorder(next.map((t) => t.id));
          setTasks(next);
        }}
        onCreateTask={async (afterId) => {
          if (options.failCreate) throw new Error("Creating task failed");
          const id = `new-${spies.created.length + 1}`;
          spies.created.push(id);
          setTasks((list) => {
            const at = afterId === null ? list.length : list.findIndex((t) => t.id === afterId) + 1;
            return [...list.slice(0, at), task(id, { title: "" }), ...list.slice(at)];
          });
          return id;
        }}
        autoEditItemId={autoEdit}
        onAutoEditConsumed={() => setAutoEdit(null)}
        {...options.extra}
      />
    );
  }
  render(<View />);
  return { ...spies, setTasks: (tasks: Task[]) => act(() => setTasksOutside(tasks)) };
}

const list = () => screen.getByRole("listbox");
const rows = () => screen.getAllByRole("option");
const selectedTitle = () =>
  rows().find((row) => row.getAttribute("data-selected") === "true")?.textContent ?? null;
const press = (key: string, init: Partial<KeyboardEventInit> = {}) =>
  fireEvent.keyDown(document.activeElement ?? list(), { key, ...init });
const field = () => screen.getByRole("textbox", { name: "Task title" });

const three = () => [
  task("a", { title: "Alpha" }),
  task("b", { title: "Beta" }),
  task("c", { title: "Gamma" }),
];

beforeEach(() => {
  useTaskDetailStore.getState().closeTask();
  const { activeListId } = useTaskCreationStore.getState();
  if (activeListId) useTaskCreationStore.getState().deactivateList(activeListId);
});

describe("task list keyboard", () => {
  it("walks the selection, opens the selected task and marks the keys handled", () => {
    renderList(three());
    list().focus();
    expect(press("ArrowDown")).toBe(false);
    expect(selectedTitle()).toBe("Alpha");
    expect(useTaskDetailStore.getState().openTaskId).toBe("a");
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown");
    expect(selectedTitle()).toBe("Gamma");
    press("Escape");
    expect(selectedTitle()).toBeNull();
    // Clearing the selection leaves the task open.
    expect(useTaskDetailStore.getState().openTaskId).toBe("c");
    press("ArrowUp");
    expect(selectedTitle()).toBe("Gamma");
    // Enter, Space and Escape with nothing selected are still handled.
    press("Escape");
    expect(press("Enter")).toBe(false);
    expect(press(" ")).toBe(false);
  });

  it("moves the selected task with Ctrl+arrows and keeps it selected", () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press("ArrowDown", { ctrlKey: true });
    expect(spies.onTasksReorder).toHaveBeenLastCalledWith(["b", "a", "c"]);
    expect(selectedTitle()).toBe("Alpha");
    press("ArrowUp", { metaKey: true });
    expect(spies.onTasksReorder).toHaveBeenLastCalledWith(["a", "b", "c"]);
    press("ArrowUp", { ctrlKey: true });
    expect(spies.onTasksReorder).toHaveBeenCalledTimes(2);
  });

  it("toggles with Space and renames with Enter, sending only a changed trimmed title", () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press(" ");
    expect(spies.onTaskStatusToggle).toHaveBeenCalledWith("a");
    press("Enter");
    fireEvent.change(field(), { target: { value: "  Alpha  " } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(spies.onTaskTitleChange).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(list());
    press("Enter");
    fireEvent.change(field(), { target: { value: "   " } });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(spies.onTaskTitleChange).toHaveBeenCalledWith("a", "");
  });

  it("Escape while renaming sends nothing and restores the title", () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press("Enter");
    fireEvent.change(field(), { target: { value: "Changed" } });
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(spies.onTaskTitleChange).not.toHaveBeenCalled();
    expect(rows()[0]).toHaveTextContent("Alpha");
    expect(spies.onDeleteTask).not.toHaveBeenCalled();
  });

  it("ignores every key while a row is edited", () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press("Enter");
    fireEvent.keyDown(list(), { key: "ArrowDown" });
    expect(rows()[0]).toHaveAttribute("data-selected", "true");
    expect(spies.onTasksReorder).not.toHaveBeenCalled();
  });
});

describe("creating with Ctrl+N", () => {
  it("with nothing selected appends and edits; Escape deletes it and leaves nothing selected", async () => {
    const spies = renderList(three());
    list().focus();
    press("n", { ctrlKey: true });
    await waitFor(() => expect(field()).toHaveFocus());
    expect(rows()[3]).toHaveAttribute("data-task-id", "new-1");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(spies.onDeleteTask).toHaveBeenCalledWith("new-1");
    expect(rows()).toHaveLength(3);
    expect(selectedTitle()).toBeNull();
  });

  it("with a row selected creates right after it; Escape selects that row again", async () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press("n", { ctrlKey: true });
    await waitFor(() => expect(field()).toHaveFocus());
    expect(rows().map((r) => r.getAttribute("data-task-id"))).toEqual(["a", "new-1", "b", "c"]);
    expect(rows()[1]).toHaveAttribute("data-selected", "true");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(spies.onDeleteTask).toHaveBeenCalledWith("new-1");
    expect(selectedTitle()).toBe("Alpha");
  });

  it.each([
    ["Enter", () => fireEvent.keyDown(field(), { key: "Enter" })],
    ["a click elsewhere", () => fireEvent.blur(field(), { relatedTarget: document.body })],
  ])("then %s without typing keeps a task titled empty", async (_name, leave) => {
    const spies = renderList(three());
    list().focus();
    press("n", { ctrlKey: true });
    await waitFor(() => expect(field()).toHaveFocus());
    leave();
    expect(spies.onDeleteTask).not.toHaveBeenCalled();
    expect(spies.onTaskTitleChange).not.toHaveBeenCalled();
    expect(rows()).toHaveLength(4);
  });

  it("a failing create changes nothing", async () => {
    const spies = renderList(three(), { failCreate: true });
    list().focus();
    press("ArrowDown");
    press("n", { ctrlKey: true });
    await act(async () => {});
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(selectedTitle()).toBe("Alpha");
    expect(spies.onDeleteTask).not.toHaveBeenCalled();
  });

  it("a task created through the registry is edited but not deleted by Escape", async () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    // The list with a selection is the active one: the command creates after its selection.
    expect(useTaskCreationStore.getState()).toMatchObject({
      activeListId: "inbox",
      activeListSelectedTaskId: "a",
    });
    await act(() => useTaskCreationStore.getState().triggerCreate());
    await waitFor(() => expect(field()).toHaveFocus());
    expect(rows()[1]).toHaveAttribute("data-task-id", "new-1");
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(spies.onDeleteTask).not.toHaveBeenCalled();
  });
});

describe("selection rules", () => {
  it("keeps its task selected wherever it goes, none once it is gone, and lets go on blur", () => {
    const spies = renderList(three());
    list().focus();
    press("ArrowDown");
    press("ArrowDown");
    expect(selectedTitle()).toBe("Beta");
    spies.setTasks([task("n", { title: "New" }), ...three()]);
    expect(selectedTitle()).toBe("Beta");
    spies.setTasks([three()[2], three()[1]]);
    expect(selectedTitle()).toBe("Beta");
    // Removed outside (its file deleted): the row that takes its place is not selected, and the
    // open task stays the removed one, so the detail panel shows nothing instead of Gamma.
    spies.setTasks([three()[2], three()[0]]);
    expect(selectedTitle()).toBeNull();
    expect(useTaskDetailStore.getState().openTaskId).toBe("b");
    expect(useTaskCreationStore.getState().activeListId).toBeNull();

    press("ArrowUp");
    expect(selectedTitle()).toBe("Alpha");
    expect(useTaskCreationStore.getState().activeListSelectedTaskId).toBe("a");

    const outside = document.createElement("button");
    document.body.appendChild(outside);
    act(() => outside.focus());
    expect(selectedTitle()).toBeNull();
    expect(useTaskCreationStore.getState().activeListId).toBeNull();
    outside.remove();
  });

  it("a click selects a row, a double click edits it", () => {
    renderList(three());
    fireEvent.click(screen.getByText("Beta"));
    expect(selectedTitle()).toBe("Beta");
    expect(list()).toHaveFocus();
    fireEvent.doubleClick(screen.getByText("Gamma"));
    expect(field()).toHaveValue("Gamma");
  });
});

describe("a list that grows past the length where it renders only what is near view", () => {
  it("keeps the title being typed until the editing ends", () => {
    const short = Array.from({ length: VIRTUALIZE_FROM - 1 }, (_, i) =>
      task(`t${i}`, { title: `Task ${i}` }),
    );
    const spies = renderList(short);
    fireEvent.doubleClick(screen.getByText("Task 0"));
    fireEvent.change(field(), { target: { value: "Half typed" } });
    spies.setTasks([...short, task("late", { title: "Arrived from elsewhere" })]);
    expect(field()).toHaveValue("Half typed");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(spies.onTaskTitleChange).toHaveBeenCalledWith("t0", "Half typed");
  });
});

describe("a long list", () => {
  const REGION = 400;
  const ROW = 40;
  let restore: () => void = () => {};

  // jsdom lays nothing out: the region is REGION pixels high, rows ROW high, and the list sits
  // `above` pixels below the top of the region's content.
  function layOut(above: number) {
    const scroller = () => document.querySelector<HTMLElement>("[data-region]")!;
    const proto = HTMLElement.prototype;
    const rect = vi.spyOn(Element.prototype, "getBoundingClientRect").mockImplementation(function (
      this: Element,
    ) {
      if (this.hasAttribute("data-region")) return new DOMRect(0, 0, 600, REGION);
      if (this.getAttribute("role") === "listbox") {
        const top = above - scroller().scrollTop;
        return new DOMRect(0, top, 600, this.querySelectorAll("*").length ? 60 * ROW : 0);
      }
      return new DOMRect(0, 0, 0, 0);
    });
    const client = Object.getOwnPropertyDescriptor(Element.prototype, "clientHeight")!;
    const offset = Object.getOwnPropertyDescriptor(proto, "offsetHeight")!;
    Object.defineProperty(Element.prototype, "clientHeight", {
      configurable: true,
      get(this: Element) {
        return this.hasAttribute("data-region") ? REGION : 0;
      },
    });
    Object.defineProperty(proto, "offsetHeight", {
      configurable: true,
      get(this: HTMLElement) {
        return this.hasAttribute("data-index") ? ROW : 0;
      },
    });
    restore = () => {
      rect.mockRestore();
      Object.defineProperty(Element.prototype, "clientHeight", client);
      Object.defineProperty(proto, "offsetHeight", offset);
    };
  }

  const many = (count: number) =>
    Array.from({ length: count }, (_, i) => task(`t${i}`, { title: `Task ${i}` }));

  function renderInRegion(count: number, above: number) {
    layOut(above);
    render(
      <div data-region="" style={{ overflowY: "auto" }}>
        <div style={{ height: above }} />
        <TaskList
          tasks={many(count)}
          projectId="inbox"
          onTaskTitleChange={() => {}}
          onTaskStatusToggle={() => {}}
          onTasksReorder={() => {}}
        />
      </div>,
    );
  }
  const shown = () => screen.queryAllByRole("option").map((row) => row.textContent);

  afterEach(() => restore());

  it.each([
    { case: "a short list, far below the region", count: 19, above: 2000, first: 0, atMost: 19 },
    { case: "a long list at the top of the region", count: 60, above: 0, first: 0, atMost: 20 },
    {
      case: "a long list whose top shows at the region's foot",
      count: 60,
      above: REGION - 100,
      first: 0,
      atMost: 10,
    },
    // Out of sight on the first screen: its rows wait for a scroll towards it.
    {
      case: "a long list just below the region",
      count: 60,
      above: REGION + 100,
      first: null,
      atMost: 0,
    },
    { case: "a long list far below the region", count: 60, above: 2000, first: null, atMost: 0 },
  ])("$case renders the rows near view: at most $atMost", ({ count, above, first, atMost }) => {
    renderInRegion(count, above);
    const rows = shown();
    expect(rows.length).toBeLessThanOrEqual(atMost);
    expect(rows[0] ?? null).toEqual(
      first === null ? null : expect.stringContaining(`Task ${first}`),
    );
    if (count < 20) expect(rows).toHaveLength(count);
  });

  it("renders the rows of a long list below the region once a scroll nears it, before it shows", async () => {
    renderInRegion(60, REGION + 100);
    expect(shown()).toEqual([]);
    const region = document.querySelector<HTMLElement>("[data-region]")!;
    region.scrollTop = 20;
    fireEvent.scroll(region);
    await waitFor(() => expect(shown().length).toBeGreaterThan(0));
    expect(shown()[0]).toContain("Task 0");
    expect(shown().length).toBeLessThanOrEqual(10);
  });

  it("renders the rows of a long list once the region scrolls to it", async () => {
    renderInRegion(60, 2000);
    expect(shown()).toEqual([]);
    const region = document.querySelector<HTMLElement>("[data-region]")!;
    region.scrollTop = 1800;
    fireEvent.scroll(region);
    await waitFor(() => expect(shown().length).toBeGreaterThan(0));
    expect(shown()[0]).toContain("Task 0");
    expect(shown().length).toBeLessThan(60);
  });
});
