import { beforeEach, describe, expect, it, vi } from "vitest";
import { area, project } from "../../test/fixtures";
import { applyDisplayOrder } from "./display-order";
import { queryClient } from "../data/query-client";
import { vaultKeys } from "../data/keys";
import {
  changeOrdersUndoably,
  DISPLAY_ORDER_STORAGE_KEY,
  useDisplayOrderStore,
} from "./display-order-store";
import { useNavigationStore, type Selection } from "./navigation-store";
import { useTaskDetailStore } from "./task-detail-store";
import { useUIStore } from "./ui-store";

const nav = (id: "today" | "this-week" | "inbox" | "calendar"): Selection => ({ type: "nav", id });
const areaSel = (id: string): Selection => ({ type: "area", id });
const projectSel = (id: string): Selection => ({ type: "project", id });

describe("display order rule", () => {
  const items = ["a", "b", "c", "d"].map((id) => ({ id }));
  it.each([
    ["no stored order", null, ["a", "b", "c", "d"]],
    ["an empty stored order", [], ["a", "b", "c", "d"]],
    ["a full reorder", ["d", "c", "b", "a"], ["d", "c", "b", "a"]],
    ["a partial order: the rest follows in view order", ["c", "a"], ["c", "a", "b", "d"]],
    ["ids of removed items are skipped", ["x", "d", "y", "b"], ["d", "b", "a", "c"]],
    ["a repeated stored id counts once", ["b", "b", "a"], ["b", "a", "c", "d"]],
  ])("%s", (_name, stored, expected) => {
    expect(applyDisplayOrder(items, stored, (i) => i.id).map((i) => i.id)).toEqual(expected);
  });
});

describe("navigation store", () => {
  beforeEach(() => {
    queryClient.clear();
    useNavigationStore.getState().resetNavigation();
  });
  const state = () => useNavigationStore.getState();

  it("ignores navigating to the current selection and clears the forward list on a new one", () => {
    state().navigate(nav("inbox"));
    state().navigate({ type: "nav", id: "inbox" });
    expect(state().history).toEqual([nav("today")]);
    state().goBack();
    expect(state().future).toEqual([nav("inbox")]);
    state().navigate({ type: "no-area" });
    expect(state().future).toEqual([]);
    expect(state().canGoForward()).toBe(false);
  });

  it("keeps the 50 most recent previous selections", () => {
    queryClient.setQueryData(vaultKeys.projects(), []);
    for (let i = 0; i < 55; i++) state().navigate(projectSel(`p${i}`));
    expect(state().history).toHaveLength(50);
    expect(state().history[0]).toEqual(projectSel("p4"));
    expect(state().history[49]).toEqual(projectSel("p53"));
  });

  it("skips a removed project when going back and forward", () => {
    queryClient.setQueryData(vaultKeys.projects(), [project("keep")]);
    state().navigate(projectSel("keep"));
    state().navigate(projectSel("gone"));
    state().navigate(nav("inbox"));
    state().goBack();
    expect(state().selection).toEqual(projectSel("keep"));
    expect(state().history).toEqual([nav("today")]);
    expect(state().future).toEqual([nav("inbox")]);

    state().navigate(projectSel("gone"));
    state().navigate(nav("calendar"));
    state().goBack();
    // "gone" was skipped and dropped on the way back.
    expect(state().selection).toEqual(projectSel("keep"));
    expect(state().history).toEqual([nav("today")]);
    expect(state().future).toEqual([nav("calendar")]);
  });

  it("skips a removed project going forward, dropping it", () => {
    queryClient.setQueryData(vaultKeys.projects(), [project("gone"), project("keep")]);
    state().navigate(projectSel("gone"));
    state().navigate(projectSel("keep"));
    state().goBack();
    state().goBack();
    expect(state().future).toEqual([projectSel("gone"), projectSel("keep")]);
    queryClient.setQueryData(vaultKeys.projects(), [project("keep")]);
    state().goForward();
    expect(state().selection).toEqual(projectSel("keep"));
    expect(state().history).toEqual([nav("today")]);
    expect(state().future).toEqual([]);
  });

  it("drops a forward list of removed entries and keeps the view", () => {
    queryClient.setQueryData(vaultKeys.projects(), [project("p")]);
    state().navigate(projectSel("p"));
    state().goBack();
    queryClient.setQueryData(vaultKeys.projects(), []);
    state().goForward();
    expect(state().selection).toEqual(nav("today"));
    expect(state().future).toEqual([]);
  });

  it("empties the history when no entry is valid, and treats areas as invalid before the list loads", () => {
    queryClient.setQueryData(vaultKeys.areas(), [area("a")]);
    state().navigate(areaSel("a"));
    state().navigate(nav("inbox"));
    queryClient.removeQueries({ queryKey: vaultKeys.areas() });
    // history: today, area a. Today is valid, so it lands there, dropping the area.
    state().goBack();
    expect(state().selection).toEqual(nav("today"));
    expect(state().history).toEqual([]);

    useNavigationStore.setState({
      selection: nav("inbox"),
      history: [areaSel("a"), projectSel("b")],
      future: [],
    });
    state().goBack();
    expect(state().selection).toEqual(nav("inbox"));
    expect(state().history).toEqual([]);
  });
});

describe("task detail store", () => {
  beforeEach(() => {
    useTaskDetailStore.getState().closeTask();
    useUIStore.getState().setRightSidebarVisible(false);
  });

  it("shows the right pane on openTask and focusField but not on setOpenTaskId", () => {
    useTaskDetailStore.getState().setOpenTaskId("a");
    expect(useUIStore.getState().rightSidebarVisible).toBe(false);
    useTaskDetailStore.getState().openTask("b", "due");
    expect(useTaskDetailStore.getState()).toMatchObject({
      openTaskId: "b",
      pendingFocusField: "due",
    });
    expect(useUIStore.getState().rightSidebarVisible).toBe(true);
    useUIStore.getState().setRightSidebarVisible(false);
    useTaskDetailStore.getState().focusField("status");
    expect(useUIStore.getState().rightSidebarVisible).toBe(true);
    useTaskDetailStore.getState().setOpenTaskId("c");
    expect(useTaskDetailStore.getState().pendingFocusField).toBe("status");
  });
});

describe("ui store", () => {
  it("replaces the collapsed set on every change", () => {
    const ui = () => useUIStore.getState();
    ui().expandAllAreas();
    const first = ui().collapsedAreaIds;
    ui().toggleAreaCollapsed("a");
    expect(ui().collapsedAreaIds).not.toBe(first);
    ui().setAreaCollapsed("b", true);
    ui().toggleAreaCollapsed("a");
    expect([...ui().collapsedAreaIds]).toEqual(["b"]);
    ui().collapseAllAreas(["x", "y"]);
    expect([...ui().collapsedAreaIds]).toEqual(["x", "y"]);
  });
});

describe("display order store", () => {
  const orders = () => useDisplayOrderStore.getState();
  beforeEach(() => {
    orders().resetAllOrder();
  });

  it("undoes a move's order changes, but not a list changed since", () => {
    orders().setProjectTaskOrder("p1", ["a", "b", "c"]);
    orders().setProjectTaskOrder("p2", ["x"]);
    orders().setInboxOrder(["i"]);
    const undo = changeOrdersUndoably(() => {
      orders().setProjectTaskOrder("p1", ["a", "c"]);
      orders().setProjectTaskOrder("p2", ["x", "b"]);
      orders().setAreaTaskOrder("w", ["b"]);
      orders().setInboxOrder(["j"]);
    });
    // Changed by something else after the move: kept.
    orders().setProjectTaskOrder("p2", ["b", "x"]);
    orders().setProjectTaskOrder("p3", ["z"]);
    undo();
    expect(orders().projectTaskOrder).toEqual({ p1: ["a", "b", "c"], p2: ["b", "x"], p3: ["z"] });
    expect(orders().areaTaskOrder).toEqual({});
    expect(orders().inboxOrder).toEqual(["i"]);
  });

  it("writes the whole versioned record on every action", () => {
    orders().setInboxOrder(["a", "b"]);
    const record = JSON.parse(localStorage.getItem(DISPLAY_ORDER_STORAGE_KEY) ?? "null");
    expect(record.version).toBe(1);
    expect(Object.keys(record.state).sort()).toEqual([
      "areaTaskOrder",
      "inboxOrder",
      "kanbanColumnOrder",
      "projectTaskOrder",
      "sidebarAreaOrder",
      "sidebarProjectOrder",
      "todayHeadings",
      "todaySectionOrder",
    ]);
    expect(record.state.inboxOrder).toEqual(["a", "b"]);
  });

  it("keeps other statuses of a board context and leaves no empty heading map", () => {
    orders().setKanbanColumnOrder("this-week", "ready", ["r"]);
    orders().setKanbanColumnOrder("this-week", "done", ["d"]);
    expect(orders().kanbanColumnOrder).toEqual({ "this-week": { ready: ["r"], done: ["d"] } });
    orders().deleteTodayHeading("none");
    expect(orders().todayHeadings).toBeNull();
    orders().setTodayHeading("h1", { id: "h1", title: "", color: "default" });
    orders().setTodayHeading("h2", { id: "h2", title: "Later", color: "blue" });
    orders().deleteTodayHeading("h1");
    expect(Object.keys(orders().todayHeadings ?? {})).toEqual(["h2"]);
    orders().deleteTodayHeading("h2");
    expect(orders().todayHeadings).toBeNull();
  });

  it.each([
    [1, ["kept"]],
    [0, null],
    [2, null],
  ])("on load uses a stored record of version %i: %j", async (version, inbox) => {
    localStorage.setItem(
      DISPLAY_ORDER_STORAGE_KEY,
      JSON.stringify({ state: { inboxOrder: ["kept"] }, version }),
    );
    await useDisplayOrderStore.persist.rehydrate();
    expect(orders().inboxOrder).toEqual(inbox);
    // Missing fields keep their defaults.
    expect(orders().sidebarAreaOrder).toBeNull();
    if (version !== 1)
      expect(JSON.parse(localStorage.getItem(DISPLAY_ORDER_STORAGE_KEY)!).version).toBe(version);
  });

  it("works from memory when local storage refuses writes", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => orders().setInboxOrder(["m"])).not.toThrow();
    expect(orders().inboxOrder).toEqual(["m"]);
    setItem.mockRestore();
  });
});
