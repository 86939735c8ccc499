import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "../../shared/ui/tooltip";
import { area, project, task } from "../../test/fixtures";
import { installFakeVault, type FakeVault } from "../../test/fake-vault";
import { queryWrapper } from "../../test/query-wrapper";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useViewModeStore } from "../stores/view-mode-store";
import { ProjectView } from "./project-view";
import { ThisWeekView } from "./this-week-view";

let vault: FakeVault;
const renderView = (view: ReactNode) => {
  const Query = queryWrapper(vault.client);
  return render(
    <Query>
      <TooltipProvider>{view}</TooltipProvider>
    </Query>,
  );
};
const column = (label: string) => screen.getByRole("region", { name: label });
const cardsIn = (element: HTMLElement) =>
  [...element.querySelectorAll("[data-slot=board-card], [data-slot=calendar-card]")].map((e) =>
    e.getAttribute("data-task-id"),
  );
const day = (key: string) => document.querySelector<HTMLElement>(`[data-day="${key}"]`)!;
const NULLS = { projectId: null, areaId: null, scheduled: null, due: null, deferUntil: null };

const work = area("work", { title: "Work" });
const website = project("website", { title: "Website", area: "[[Work]]" });
// Wednesday 12 March 2025: the week runs from Monday the 10th to Sunday the 16th.
const weekTasks = [
  task("mon", { title: "Monday plan", status: "ready", scheduled: "2025-03-10" }),
  task("site", {
    title: "Site copy",
    status: "in-progress",
    due: "2025-03-14",
    project: "[[Website]]",
  }),
  task("lost", { title: "Lost ref", status: "ready", due: "2025-03-13", project: "[[Nowhere]]" }),
  task("done-wed", { title: "Done Wednesday", status: "done", due: "2025-03-12" }),
  task("fri", { title: "Friday", status: "ready", scheduled: "2025-03-14" }),
  task("last-sun", {
    title: "Last Sunday",
    status: "ready",
    scheduled: "2025-03-09",
    due: "2025-03-17",
  }),
  task("next-mon", { title: "Next Monday", status: "ready", scheduled: "2025-03-17" }),
];

beforeEach(() => {
  localStorage.clear();
  useDisplayOrderStore.getState().resetAllOrder();
  useTaskDetailStore.getState().closeTask();
  useNavigationStore.getState().resetNavigation();
  useViewModeStore.setState({ modes: { "this-week": "calendar", project: "list", area: "list" } });
});
afterEach(() => {
  vi.useRealTimers();
});

describe("This Week view", () => {
  beforeEach(() => {
    // Only the clock: the waits of the tests need real timers.
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 12, 10, 0));
    vault = installFakeVault({ tasks: weekTasks, projects: [website], areas: [work] });
  });

  it("as a board: the week's tasks by status, in the stored column order", () => {
    useViewModeStore.getState().setViewMode("this-week", "kanban");
    useDisplayOrderStore.getState().setKanbanColumnOrder("this-week", "ready", ["fri", "gone"]);
    renderView(<ThisWeekView />);
    expect(cardsIn(column("Ready"))).toEqual(["fri", "mon", "lost"]);
    expect(cardsIn(column("In Progress"))).toEqual(["site"]);
    // A done task due this Wednesday is there, in its collapsed column.
    expect(screen.getByRole("button", { name: "Expand Done (1)" })).toBeInTheDocument();
    // The project's name where the reference names a project, none where it names nothing.
    expect(within(column("In Progress")).getByText("Website")).toBeInTheDocument();
    expect(within(column("Ready")).queryByText("Nowhere")).toBeNull();
    fireEvent.click(within(column("In Progress")).getByText("Website"));
    expect(useNavigationStore.getState().selection).toEqual({ type: "project", id: "website" });
  });

  it("as a board: Add task schedules the new task today, so it shows in its column for naming", async () => {
    useViewModeStore.getState().setViewMode("this-week", "kanban");
    renderView(<ThisWeekView />);
    await act(async () => {
      fireEvent.click(within(column("Blocked")).getByRole("button", { name: "Add task" }));
    });
    expect(vault.createdOptions()).toEqual([
      { ...NULLS, title: "", status: "blocked", scheduled: "2025-03-12" },
    ]);
    await waitFor(() => expect(cardsIn(column("Blocked"))).toEqual(["new-1"]));
    expect(within(column("Blocked")).getByRole("textbox", { name: "Task title" })).toHaveFocus();
  });

  it("as a week grid: tasks on their days; + adds a ready task scheduled on that day", async () => {
    renderView(<ThisWeekView />);
    expect(cardsIn(day("2025-03-10"))).toEqual(["mon"]);
    expect(cardsIn(day("2025-03-14"))).toEqual(["fri"]);
    expect(day("2025-03-09")).toBeNull();
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: "Add task on 2025-03-13" }));
    });
    expect(vault.createdOptions()).toEqual([
      { ...NULLS, title: "", status: "ready", scheduled: "2025-03-13" },
    ]);
    await waitFor(() => expect(cardsIn(day("2025-03-13"))).toEqual(["new-1"]));
  });

  it("follows the week: after Sunday midnight the board holds the new week's tasks", () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2025, 2, 16, 23, 59, 30));
    useViewModeStore.getState().setViewMode("this-week", "kanban");
    renderView(<ThisWeekView />);
    expect(cardsIn(column("Ready"))).toEqual(["mon", "lost", "fri"]);
    act(() => vi.advanceTimersByTime(60_000));
    expect(cardsIn(column("Ready"))).toEqual(["last-sun", "next-mon"]);
  });

  it("follows the week: after Sunday midnight the week grid shows the new week", () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2025, 2, 16, 23, 59, 30));
    renderView(<ThisWeekView />);
    expect(cardsIn(day("2025-03-10"))).toEqual(["mon"]);
    act(() => vi.advanceTimersByTime(60_000));
    expect(day("2025-03-10")).toBeNull();
    expect(cardsIn(day("2025-03-17"))).toEqual(["next-mon"]);
  });
});

describe("Project view as a board", () => {
  it("shows every task of the project by status; Add task creates in the project with its area", async () => {
    vault = installFakeVault({
      tasks: [
        task("a", { status: "ready", project: "[[Website]]" }),
        task("b", { status: "blocked", project: "[[Website]]", area: "[[Work]]" }),
        task("c", { status: "ready", project: "[[Website]]" }),
        task("other", { status: "ready", project: "[[Hiring]]" }),
      ],
      projects: [website],
      areas: [work],
    });
    useViewModeStore.getState().setViewMode("project", "kanban");
    useDisplayOrderStore.getState().setKanbanColumnOrder("project-website", "ready", ["c"]);
    renderView(<ProjectView projectId="website" />);
    expect(cardsIn(column("Ready"))).toEqual(["c", "a"]);
    expect(cardsIn(column("Blocked"))).toEqual(["b"]);
    // Every card is the project's: it names the area, not the project.
    expect(within(column("Blocked")).getByText("Work")).toBeInTheDocument();
    expect(screen.queryByText("Website")).toBeNull();

    await act(async () => {
      fireEvent.click(within(column("In Progress")).getByRole("button", { name: "Add task" }));
    });
    expect(vault.createdOptions()).toEqual([
      { ...NULLS, title: "", status: "in-progress", projectId: "Website", areaId: "[[Work]]" },
    ]);
    await waitFor(() => expect(cardsIn(column("In Progress"))).toEqual(["new-1"]));
  });
});
