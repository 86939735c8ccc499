/**
 * What the area views send for the swimlane board's requests. The board itself is replaced by
 * a stand-in that keeps the props it was given, so that each request can be made directly.
 */
import { act, render, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Task } from "../../shared/bindings";
import { area, project, task } from "../../test/fixtures";
import { installFakeVault, type FakeVault } from "../../test/fake-vault";
import { queryWrapper } from "../../test/query-wrapper";
import { LOOSE_LANE_ID } from "../tasks/board/board-logic";
import type { KanbanSwimlaneBoardProps } from "../tasks/board/kanban-swimlane-board";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useViewModeStore } from "../stores/view-mode-store";
import { AreaView } from "./area-view";
import { NoAreaView } from "./no-area-view";

const board = vi.hoisted(() => ({ props: null as KanbanSwimlaneBoardProps | null }));
vi.mock("../tasks/board/kanban-swimlane-board", () => ({
  KanbanSwimlaneBoard: (props: KanbanSwimlaneBoardProps) => {
    board.props = props;
    return null;
  },
}));

const work = area("work", { title: "Work" });
const website = project("website", { title: "Website", area: "[[Work]]" });
const side = project("side", { title: "Side" });
const tasks = [
  task("r1", { status: "ready", area: "[[Work]]" }),
  task("b1", { status: "blocked", area: "[[Work]]" }),
  task("r2", { status: "ready", area: "[[Work]]" }),
  task("w1", { status: "ready", project: "[[Website]]" }),
  task("w2", { status: "blocked", project: "[[Website]]" }),
  task("w3", { status: "ready", project: "[[Website]]" }),
  task("o1", { status: "ready" }),
  task("o2", { status: "ready" }),
  task("s1", { status: "ready", project: "[[Side]]" }),
];
const byId = (...ids: string[]) => ids.map((id) => tasks.find((t) => t.id === id)!);
const ids = (list: readonly Task[] | undefined) => (list ?? []).map((t) => t.id);

let vault: FakeVault;
beforeEach(() => {
  localStorage.clear();
  board.props = null;
  useDisplayOrderStore.getState().resetAllOrder();
  useNavigationStore.getState().resetNavigation();
  useViewModeStore.setState({
    modes: { "this-week": "calendar", project: "list", area: "kanban" },
  });
  vault = installFakeVault({ tasks, projects: [website, side], areas: [work] });
});
const show = (view: React.ReactNode) => render(view, { wrapper: queryWrapper(vault.client) });
const props = () => board.props!;

describe("the area views as swimlane boards", () => {
  it("hand the board each lane in its display order and their project lanes", () => {
    useDisplayOrderStore.getState().setAreaTaskOrder("work", ["r2"]);
    useDisplayOrderStore.getState().setProjectTaskOrder("website", ["w3", "w1"]);
    show(<AreaView areaId="work" />);
    expect(props().projects.map((p) => p.id)).toEqual(["website"]);
    expect(ids(props().areaDirectTasks)).toEqual(["r2", "r1", "b1"]);
    expect(ids(props().tasksByProject.website)).toEqual(["w3", "w1", "w2"]);
    expect(props().onTaskContextMenu).toBeTypeOf("function");
    props().onProjectClick!("website");
    expect(useNavigationStore.getState().selection).toEqual({ type: "project", id: "website" });
  });

  it.each([
    ["Area into the loose lane", "work", "w1", LOOSE_LANE_ID, { project: "", area: "[[Work]]" }],
    ["Area into a project lane", "work", "r1", "website", { project: "[[Website]]", area: null }],
    ["No Area into the loose lane", null, "s1", LOOSE_LANE_ID, { project: "", area: null }],
    ["No Area into a project lane", null, "o1", "side", { project: "[[Side]]", area: null }],
  ])("%s: a lane change sends the references", async (_name, areaId, taskId, lane, fields) => {
    show(areaId ? <AreaView areaId={areaId} /> : <NoAreaView />);
    act(() => props().onTaskProjectChange(taskId, lane));
    await waitFor(() =>
      expect(vault.updates()).toEqual([
        expect.objectContaining({ id: taskId, ...fields, status: null, title: null }),
      ]),
    );
  });

  it("a lane change onto a project gone from the cache sends nothing", async () => {
    show(<NoAreaView />);
    act(() => props().onTaskProjectChange("o1", "gone"));
    act(() => props().onTaskProjectChange("o2", "side"));
    // Sent in order: the first would be there before the second.
    await waitFor(() => expect(vault.updates().map((u) => u.id)).toEqual(["o2"]));
  });

  it("a reorder of one status in a lane is merged into the lane's whole order", () => {
    show(<AreaView areaId="work" />);
    act(() => props().onTasksReorder(LOOSE_LANE_ID, "ready", byId("r2", "r1")));
    expect(useDisplayOrderStore.getState().areaTaskOrder).toEqual({ work: ["r2", "b1", "r1"] });
    act(() => props().onTasksReorder("website", "ready", byId("w3", "w1")));
    expect(useDisplayOrderStore.getState().projectTaskOrder).toEqual({
      website: ["w3", "w2", "w1"],
    });
    // The list shows the same order.
    expect(ids(props().areaDirectTasks)).toEqual(["r2", "b1", "r1"]);
  });

  it("No Area: the loose lane's order is the orphan order; cards have no context menu", () => {
    show(<NoAreaView />);
    expect(props().onTaskContextMenu).toBeUndefined();
    act(() => props().onTasksReorder(LOOSE_LANE_ID, "ready", byId("o2", "o1")));
    expect(useDisplayOrderStore.getState().areaTaskOrder).toEqual({ orphan: ["o2", "o1"] });
  });
});
