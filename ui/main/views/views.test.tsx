import { QueryClient } from "@tanstack/react-query";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Project, Task } from "../../shared/bindings";
import { area, project, task } from "../../test/fixtures";
import { installFakeIpc } from "../../test/fake-ipc";
import { queryWrapper } from "../../test/query-wrapper";
import { vaultKeys } from "../data/keys";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { VIEW_MODE_STORAGE_KEY, useViewMode, useViewModeStore } from "../stores/view-mode-store";
import { nextViewMode } from "./mode-toggle";
import {
  insertAfter,
  useInboxOrder,
  useKanbanColumnOrder,
  useProjectTaskOrder,
} from "./order-resolvers";
import { countProjectStatuses, statusCountEntries } from "./project-status-counts";
import { ViewRouter } from "./view-router";

describe("order resolvers", () => {
  const [a, b, c, d] = ["a", "b", "c", "d"].map((id) => task(id));
  beforeEach(() => useDisplayOrderStore.getState().resetAllOrder());

  it.each([
    ["no stored order: the list's order", null, ["a", "b", "c"]],
    ["a new task follows the stored ones", ["c", "a"], ["c", "a", "b"]],
    ["a deleted task is skipped", ["x", "b", "a"], ["b", "a", "c"]],
    ["a stale id stays stored but is not shown", ["b", "gone", "c", "a"], ["b", "c", "a"]],
  ])("%s", (_name, stored, expected) => {
    if (stored) useDisplayOrderStore.getState().setInboxOrder(stored);
    const { result } = renderHook(() => useInboxOrder([a, b, c]));
    expect(result.current.orderedIds).toEqual(expected);
    expect(result.current.getOrderedTasks().map((t) => t.id)).toEqual(expected);
    // Reading never stores.
    expect(useDisplayOrderStore.getState().inboxOrder).toEqual(stored);
  });

  it("stores the ids given, under the key, replacing the list", () => {
    const { result } = renderHook(() => useProjectTaskOrder("p-1", [a, b, c]));
    act(() => result.current.setOrder([c, b]));
    expect(useDisplayOrderStore.getState().projectTaskOrder).toEqual({ "p-1": ["c", "b"] });
    expect(result.current.orderedIds).toEqual(["c", "b", "a"]);
  });

  it("orders each board column by its own stored list", () => {
    useDisplayOrderStore.getState().setKanbanColumnOrder("this-week", "done", ["d", "c"]);
    const { result } = renderHook(() =>
      useKanbanColumnOrder("this-week", { ready: [a, b], done: [c, d] }),
    );
    expect(result.current.orderedIdsByStatus).toEqual({ ready: ["a", "b"], done: ["d", "c"] });
    expect(result.current.getOrderedTaskIds("blocked")).toEqual([]);
    act(() => result.current.setColumnOrder("ready", [b, a]));
    expect(useDisplayOrderStore.getState().kanbanColumnOrder).toEqual({
      "this-week": { done: ["d", "c"], ready: ["b", "a"] },
    });
  });

  it.each([
    [["a", "b", "c"], "a", ["a", "n", "b", "c"]],
    [["a", "b", "c"], null, ["a", "b", "c", "n"]],
    [["a", "b", "c"], "gone", ["a", "b", "c", "n"]],
    [["a", "n", "b"], "b", ["a", "b", "n"]],
  ])("insertAfter(%j, n, %j)", (ids, after, expected) => {
    expect(insertAfter(ids, "n", after)).toEqual(expected);
  });
});

describe("view modes", () => {
  beforeEach(() => {
    localStorage.clear();
    useViewModeStore.setState({
      modes: { "this-week": "calendar", project: "list", area: "list" },
    });
  });

  it("opens This Week as a calendar and the others as lists; area and No Area share one mode", () => {
    const { result } = renderHook(() => ({
      week: useViewMode("this-week"),
      area: useViewMode("area"),
      project: useViewMode("project"),
    }));
    expect([
      result.current.week.viewMode,
      result.current.area.viewMode,
      result.current.project.viewMode,
    ]).toEqual(["calendar", "list", "list"]);
    expect(result.current.week.availableModes).toEqual(["calendar", "kanban"]);
    act(() => result.current.area.setViewMode("kanban"));
    expect(result.current.area.viewMode).toBe("kanban");
    expect(result.current.project.viewMode).toBe("list");
    expect(JSON.parse(localStorage.getItem(VIEW_MODE_STORAGE_KEY)!)).toEqual({
      state: { modes: { "this-week": "calendar", project: "list", area: "kanban" } },
      version: 1,
    });
  });

  it.each([
    [
      "version 1 with a key missing",
      1,
      { project: "kanban" },
      { "this-week": "calendar", project: "kanban", area: "list" },
    ],
    [
      "a mode the view does not offer",
      1,
      { project: "calendar", area: "kanban" },
      { "this-week": "calendar", project: "list", area: "kanban" },
    ],
    [
      "another version",
      2,
      { project: "kanban" },
      { "this-week": "calendar", project: "list", area: "list" },
    ],
  ])("loads %s", async (_name, version, modes, expected) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    localStorage.setItem(VIEW_MODE_STORAGE_KEY, JSON.stringify({ state: { modes }, version }));
    await useViewModeStore.persist.rehydrate();
    expect(useViewModeStore.getState().modes).toEqual(expected);
    expect(error).toHaveBeenCalledTimes(version === 1 ? 0 : 1);
  });

  it.each([
    [["kanban"], "list", "kanban"],
    [[], "list", null],
    [["list"], "list", null],
    [["list", "kanban"], "list", "kanban"],
  ] as const)("toggle pressed %j from %s gives %j", (pressed, current, next) => {
    expect(nextViewMode(pressed, current)).toBe(next);
  });
});

describe("project status counts", () => {
  it("counts a project without status as planning, in pill order", () => {
    const projects: Project[] = [
      project("1", { status: "in-progress" }),
      project("2", { status: "in-progress" }),
      project("3", { status: "blocked" }),
      project("4"),
    ];
    expect(statusCountEntries(countProjectStatuses(projects))).toEqual([
      ["blocked", 1],
      ["in-progress", 2],
      ["planning", 1],
    ]);
  });
});

describe("view router", () => {
  let client: QueryClient;
  beforeEach(() => {
    const ipc = installFakeIpc();
    ipc.on("update_project", ({ update }) => ({ ...project("p1"), ...(update as object) }));
    client = new QueryClient({
      defaultOptions: { queries: { retry: false, staleTime: Infinity } },
    });
    client.setQueryData(vaultKeys.tasks(), [task("t1", { status: "inbox", title: "Triage me" })]);
    client.setQueryData(vaultKeys.areas(), [area("a1", { title: "Work" })]);
    client.setQueryData(vaultKeys.projects(), [
      project("p1", { title: "Website", area: "[[Work]]" }),
      project("p2", { title: "Hiring", area: "[[Work]]", status: "blocked" }),
    ]);
    useNavigationStore.getState().resetNavigation();
    useViewModeStore.setState({
      modes: { "this-week": "calendar", project: "list", area: "list" },
    });
  });
  const renderRouter = () => render(<ViewRouter />, { wrapper: queryWrapper(client) });
  const go = (
    selection: Parameters<ReturnType<typeof useNavigationStore.getState>["navigate"]>[0],
  ) => act(() => useNavigationStore.getState().navigate(selection));

  it.each([
    [{ type: "nav", id: "inbox" } as const, "Inbox", []],
    [{ type: "nav", id: "this-week" } as const, "This Week", ["Calendar view", "Kanban view"]],
    [{ type: "area", id: "a1" } as const, "Work", ["List view", "Kanban view"]],
    [{ type: "area", id: "gone" } as const, "Area", ["List view", "Kanban view"]],
    [{ type: "project", id: "gone" } as const, "Project", ["List view", "Kanban view"]],
    [{ type: "no-area" } as const, "No Area", ["List view", "Kanban view"]],
  ])("titles %j and offers its modes", (selection, title, modes) => {
    renderRouter();
    go(selection);
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent(title);
    expect(
      screen.queryAllByRole("button", { name: /view$/ }).map((b) => b.getAttribute("aria-label")),
    ).toEqual(modes);
  });

  it("titles the view but renders it only once the tasks' first answer is in", async () => {
    let answer: (tasks: unknown[]) => void = () => {};
    installFakeIpc().on("list_tasks", () => new Promise((resolve) => (answer = resolve)));
    client.removeQueries({ queryKey: vaultKeys.tasks() });
    renderRouter();
    go({ type: "nav", id: "inbox" });
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Inbox");
    expect(document.querySelector("[data-slot=view-body]")).toBeEmptyDOMElement();
    await act(async () => answer([task("t1", { status: "inbox", title: "Triage me" })]));
    expect(await screen.findByText("Triage me")).toBeInTheDocument();
  });

  it("creates in the held-back view what Create Task asks for meanwhile", async () => {
    let answer: (tasks: unknown[]) => void = () => {};
    const ipc = installFakeIpc();
    ipc.on("list_tasks", () => new Promise((resolve) => (answer = resolve)));
    ipc.on("create_task", ({ options }) => task("new-1", options as Partial<Task>));
    client.removeQueries({ queryKey: vaultKeys.tasks() });
    renderRouter();
    go({ type: "nav", id: "inbox" });
    let created: Promise<string | undefined> = Promise.resolve(undefined);
    act(() => void (created = useTaskCreationStore.getState().triggerCreate()));
    expect(ipc.callsOf("create_task")).toEqual([]);
    await act(async () => answer([task("t1", { status: "inbox", title: "Triage me" })]));
    await act(async () => expect(await created).toBe("new-1"));
    expect(ipc.callsOf("create_task").map((args) => args.options)).toEqual([
      expect.objectContaining({ status: "inbox" }),
    ]);
  });

  it("shows the Inbox's tasks, and an unknown selection as its JSON", async () => {
    renderRouter();
    go({ type: "nav", id: "inbox" });
    expect(await screen.findByText("Triage me")).toBeInTheDocument();
    act(() => useNavigationStore.setState({ selection: { type: "other", id: "x" } as never }));
    expect(screen.getByRole("heading", { level: 1 })).toHaveTextContent("Unknown");
    expect(screen.getByText("Unknown view")).toBeInTheDocument();
    expect(document.querySelector("pre")?.textContent).toBe(
      '{\n  "type": "other",\n  "id": "x"\n}',
    );
  });

  it("shows a project's badge as Active without status and changes the status through the vault", async () => {
    const ipc = installFakeIpc();
    ipc.on("update_project", ({ update }) => ({
      ...project("p1", { title: "Website" }),
      ...(update as object),
    }));
    renderRouter();
    go({ type: "project", id: "p1" });
    const badge = await screen.findByRole("button", { name: /Active/ });
    fireEvent.click(badge);
    fireEvent.click(await screen.findByRole("menuitem", { name: "Blocked" }));
    await vi.waitFor(() => expect(ipc.callsOf("update_project")).toHaveLength(1));
    expect(ipc.callsOf("update_project")[0]).toEqual({
      update: {
        id: "p1",
        title: null,
        status: "blocked",
        area: null,
        description: null,
        startDate: null,
        endDate: null,
        body: null,
      },
    });
  });

  it("switches the mode of every area view at once; clicking the pressed item changes nothing", () => {
    renderRouter();
    go({ type: "area", id: "a1" });
    fireEvent.click(screen.getByRole("button", { name: "List view" }));
    expect(useViewModeStore.getState().modes.area).toBe("list");
    fireEvent.click(screen.getByRole("button", { name: "Kanban view" }));
    expect(useViewModeStore.getState().modes).toMatchObject({ area: "kanban", project: "list" });
    go({ type: "no-area" });
    expect(screen.getByRole("button", { name: "Kanban view" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );
  });
});
