import { QueryClient } from "@tanstack/react-query";
import {
  act,
  fireEvent,
  render,
  renderHook,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskUpdate } from "../../shared/bindings";
import { area, project, task } from "../../test/fixtures";
import type { FakeIpc } from "../../test/fake-ipc";
import { installFakeVault, type VaultLists } from "../../test/fake-vault";
import { queryWrapper } from "../../test/query-wrapper";
import { createEntityLookups } from "../data/lookups";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useViewModeStore } from "../stores/view-mode-store";
import { looseTasksContainer } from "../tasks/drag-ids";
import { AreaView } from "./area-view";
import { useAreaWork, type AreaWorkInput } from "./area-work";
import { NoAreaView } from "./no-area-view";
import { ProjectView } from "./project-view";
import { TodayView } from "./today-view";

let ipc: FakeIpc;
let client: QueryClient;

function installVault(lists: VaultLists) {
  ({ ipc, client } = installFakeVault(lists));
}

const renderView = (view: ReactNode) => render(view, { wrapper: queryWrapper(client) });
const createdOptions = () => ipc.callsOf("create_task").map((args) => args.options);
const updates = () => ipc.callsOf("update_task").map((args) => args.update as TaskUpdate);
const createByCommand = () => act(() => useTaskCreationStore.getState().triggerCreate());
const sectionTitles = () =>
  [...document.querySelectorAll("[data-slot=task-section] [aria-expanded] span.truncate")].map(
    (span) => span.textContent,
  );
const rowIds = (container: Element = document.body) =>
  [...container.querySelectorAll("[data-task-id]")].map((row) => row.getAttribute("data-task-id"));
const section = (id: string) => document.querySelector<HTMLElement>(`[data-section-id="${id}"]`)!;

beforeEach(() => {
  localStorage.clear();
  useDisplayOrderStore.getState().resetAllOrder();
  useTaskDetailStore.getState().closeTask();
  useNavigationStore.getState().resetNavigation();
  useViewModeStore.setState({ modes: { "this-week": "calendar", project: "list", area: "list" } });
});

describe("Today view", () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it("follows the day: after midnight its sections and a new task's date are the new day's", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2025, 2, 12, 23, 59, 30));
    installVault({
      tasks: [
        task("tonight", { title: "Tonight", status: "ready", scheduled: "2025-03-12" }),
        task("tomorrow", { title: "Tomorrow", status: "ready", scheduled: "2025-03-13" }),
      ],
    });
    renderView(<TodayView />);
    expect(rowIds(section("scheduled-today"))).toEqual(["tonight"]);

    act(() => vi.advanceTimersByTime(60_000));
    expect(rowIds(section("scheduled-today"))).toEqual(["tomorrow"]);

    await createByCommand();
    expect(createdOptions()).toEqual([
      {
        title: "",
        status: "ready",
        projectId: null,
        areaId: null,
        scheduled: "2025-03-13",
        due: null,
        deferUntil: null,
      },
    ]);
    expect(rowIds(section("scheduled-today"))).toEqual(["tomorrow", "new-1"]);
    // The view default opened the new task for editing.
    expect(screen.getByRole("textbox", { name: "Task title" })).toBeInTheDocument();
  });

  it("writes the new day's date even before its next look at the clock", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2025, 2, 12, 23, 59, 59));
    installVault({});
    renderView(<TodayView />);
    vi.setSystemTime(new Date(2025, 2, 13, 0, 0, 5));
    await createByCommand();
    expect(createdOptions()[0]).toMatchObject({ scheduled: "2025-03-13" });
    expect(rowIds(section("scheduled-today"))).toEqual(["new-1"]);
  });

  it("shows the empty state under the first section only when no section holds anything", () => {
    installVault({ tasks: [task("later", { status: "ready", scheduled: "2099-01-01" })] });
    renderView(<TodayView />);
    expect(sectionTitles()).toEqual(["Scheduled for Today"]);
    expect(screen.getByText("Nothing scheduled for today")).toBeInTheDocument();
    // A heading alone counts.
    fireEvent.click(screen.getByRole("button", { name: "Heading" }));
    expect(screen.queryByText("Nothing scheduled for today")).toBeNull();
  });

  it("Ctrl+N in the second section creates a task due today, right after the selected one", async () => {
    const today = new Date();
    const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
    const iso = (d: Date) =>
      `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
    installVault({
      tasks: [
        task("late-1", { title: "Late one", status: "ready", due: iso(yesterday) }),
        task("late-2", { title: "Late two", status: "ready", due: iso(yesterday) }),
        task("soon", { title: "Available", status: "ready", deferUntil: iso(today) }),
      ],
    });
    renderView(<TodayView />);
    expect(sectionTitles()).toEqual([
      "Scheduled for Today",
      "Overdue or Due Today",
      "Became Available Today",
    ]);
    fireEvent.click(within(section("overdue-due-today")).getByText("Late one"));
    fireEvent.keyDown(document.activeElement!, { key: "n", ctrlKey: true });
    await waitFor(() => expect(rowIds(section("overdue-due-today"))).toHaveLength(3));
    expect(createdOptions()[0]).toMatchObject({
      due: iso(today),
      scheduled: null,
      deferUntil: null,
    });
    expect(rowIds(section("overdue-due-today"))).toEqual(["late-1", "new-1", "late-2"]);
    expect(useDisplayOrderStore.getState().todaySectionOrder).toEqual({
      "overdue-due-today": ["late-1", "new-1", "late-2"],
    });
  });

  it("headings: the first shows above every task; after a stored order, after the stored items", () => {
    const today = new Date();
    const iso = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, "0")}-${String(today.getDate()).padStart(2, "0")}`;
    installVault({
      tasks: [
        task("a", { title: "Alpha", status: "ready", scheduled: iso }),
        task("b", { title: "Beta", status: "ready", scheduled: iso }),
      ],
    });
    renderView(<TodayView />);
    const order = () =>
      [...section("scheduled-today").querySelectorAll("[data-task-id], [data-heading-id]")].map(
        (row) => row.getAttribute("data-task-id") ?? "heading",
      );
    fireEvent.click(screen.getByRole("button", { name: "Heading" }));
    expect(order()).toEqual(["heading", "a", "b"]);
    // The new heading opened for editing; an empty title stays and shows "Untitled".
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Heading title" }), { key: "Enter" });
    expect(screen.getByText("Untitled")).toBeInTheDocument();

    const [headingId] = Object.keys(useDisplayOrderStore.getState().todayHeadings!);
    act(() =>
      useDisplayOrderStore
        .getState()
        .setTodaySectionOrder("scheduled-today", ["b", `heading:${headingId}`, "a"]),
    );
    fireEvent.click(screen.getByRole("button", { name: "Heading" }));
    expect(order()).toEqual(["b", "heading", "a", "heading"]);
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Heading title" }), { key: "Escape" });

    // Deleting both leaves no headings at all, and the tasks where they were.
    for (const button of screen.getAllByTitle("Delete heading")) fireEvent.click(button);
    expect(useDisplayOrderStore.getState().todayHeadings).toBeNull();
    expect(useDisplayOrderStore.getState().todaySectionOrder!["scheduled-today"]).toEqual([
      "b",
      "a",
    ]);
    expect(order()).toEqual(["b", "a"]);
  });
});

describe("Area and No Area views", () => {
  const work = area("work", { title: "Work", description: null, body: "Our *work* notes" });
  const website = project("website", { title: "Website", area: "[[Work]]", status: "in-progress" });
  const hiring = project("hiring", { title: "Hiring", area: "[[Work]]", status: "done" });
  const side = project("side", { title: "Side project" });

  it("Area: notes, active project cards, then the loose tasks and every project as a group", () => {
    installVault({
      areas: [work],
      projects: [website, hiring, side],
      tasks: [
        task("copy", { title: "Write copy", status: "ready", project: "[[Website]]" }),
        task("desk", { title: "Clear the desk", status: "done", area: "[[Work]]" }),
      ],
    });
    renderView(<AreaView areaId="work" />);
    expect(screen.getByRole("button", { name: "About this area" })).toBeInTheDocument();
    expect(screen.getByText("Active Projects")).toBeInTheDocument();
    const cards = [...document.querySelectorAll("[data-slot=project-card]")];
    expect(cards.map((card) => card.getAttribute("data-project-id"))).toEqual(["website"]);
    expect(screen.getByText("All Projects")).toBeInTheDocument();
    const groups = [...document.querySelectorAll("[data-slot=project-task-group]")];
    expect(groups.map((group) => group.getAttribute("data-project-id"))).toEqual([
      "website",
      "hiring",
    ]);
    expect(rowIds(section(looseTasksContainer("work")))).toEqual(["desk"]);
    expect(rowIds(groups[0])).toEqual(["copy"]);
    expect(within(groups[1] as HTMLElement).getByText("No tasks in this project")).toBeVisible();

    fireEvent.click(cards[0]);
    expect(useNavigationStore.getState().selection).toEqual({ type: "project", id: "website" });
  });

  it.each([
    ["Area", <AreaView areaId="work" />, "Work", "All Projects"],
    ["No Area", <NoAreaView />, null, "All Projects & Tasks"],
  ])(
    "%s: Create Task adds a ready loose task, opens it and stores it under the view's key",
    async (_name, view, areaId, heading) => {
      installVault({
        areas: [work],
        projects: [website, side],
        tasks: [
          task("loose", { title: "Loose", status: "ready", area: areaId && `[[${areaId}]]` }),
        ],
      });
      renderView(view);
      expect(screen.getByText(heading)).toBeInTheDocument();
      await createByCommand();
      expect(createdOptions()).toEqual([
        {
          title: "",
          status: "ready",
          projectId: null,
          areaId,
          scheduled: null,
          due: null,
          deferUntil: null,
        },
      ]);
      const key = areaId ? "work" : "orphan";
      expect(useDisplayOrderStore.getState().areaTaskOrder).toEqual({ [key]: ["loose", "new-1"] });
      // The cache tells its views of the new task a moment later.
      await waitFor(() =>
        expect(rowIds(section(looseTasksContainer(key)))).toEqual(["loose", "new-1"]),
      );
      expect(screen.getByRole("textbox", { name: "Task title" })).toBeInTheDocument();
    },
  );

  it("Ctrl+N in a project group creates in that project with the project's area as it holds it", async () => {
    installVault({
      areas: [work],
      projects: [website],
      tasks: [task("copy", { title: "Write copy", status: "ready", project: "[[Website]]" })],
    });
    renderView(<AreaView areaId="work" />);
    fireEvent.click(screen.getByText("Write copy"));
    fireEvent.keyDown(document.activeElement!, { key: "n", ctrlKey: true });
    await waitFor(() => expect(createdOptions()).toHaveLength(1));
    expect(createdOptions()[0]).toMatchObject({ projectId: "Website", areaId: "[[Work]]" });
    await waitFor(() =>
      expect(useDisplayOrderStore.getState().projectTaskOrder).toEqual({
        website: ["copy", "new-1"],
      }),
    );
  });

  it("No Area: empty, it says so without a heading", () => {
    installVault({ areas: [work], projects: [website] });
    renderView(<NoAreaView />);
    expect(screen.getByText("Everything has a home")).toBeInTheDocument();
    expect(screen.queryByText("All Projects & Tasks")).toBeNull();
  });

  it("an area or project that is gone shows its not-found block", () => {
    installVault({});
    renderView(<AreaView areaId="gone" />);
    expect(screen.getByText("Area not found")).toBeInTheDocument();
  });
});

describe("moves between the lists of an area view", () => {
  const work = area("work", { title: "Work" });
  const website = project("website", { title: "Website", area: "[[Work]]" });
  const tasks = [
    task("loose-1", { status: "ready", area: "[[Work]]" }),
    task("loose-2", { status: "ready", area: "[[Work]]" }),
    task("site-1", { status: "ready", project: "[[Website]]" }),
  ];

  const input = (ownerKey: string, areaReference: string | null): AreaWorkInput => ({
    ownerKey,
    projects: [website],
    tasksByProject: { website: [tasks[2]] },
    looseTasks: [tasks[0], tasks[1]],
    looseAreaId: null,
    looseAreaReference: areaReference,
  });

  it.each([
    [
      "Area: into the loose tasks, the project goes and the area is the area's wikilink",
      input("work", "[[Work]]"),
      ["site-1", "website", looseTasksContainer("work"), "loose-2"],
      { project: "", area: "[[Work]]" },
      { website: [] as string[], work: ["loose-1", "site-1", "loose-2"] },
    ],
    [
      "No Area: into the loose tasks, only the project goes",
      input("orphan", null),
      ["site-1", "website", looseTasksContainer("orphan"), null],
      { project: "", area: null },
      { website: [] as string[], orphan: ["loose-1", "loose-2", "site-1"] },
    ],
    [
      "into a project: its wikilink, the area left alone",
      input("work", "[[Work]]"),
      ["loose-1", looseTasksContainer("work"), "website", "site-1"],
      { project: "[[Website]]", area: null },
      { website: ["loose-1", "site-1"], work: ["loose-2"] },
    ],
  ] as const)("%s", (_name, given, move, fields, orders) => {
    installVault({ tasks, projects: [website], areas: [work] });
    const lookups = createEntityLookups(tasks, [website], [work]);
    const { result } = renderHook(() => useAreaWork(given, lookups), {
      wrapper: queryWrapper(client),
    });
    act(() => result.current.moveTask(move[0], move[1], move[2], move[3]));
    return waitFor(() => {
      expect(updates()).toEqual([
        {
          id: move[0],
          title: null,
          status: null,
          project: fields.project,
          area: fields.area,
          scheduled: null,
          due: null,
          deferUntil: null,
          body: null,
        },
      ]);
      const { projectTaskOrder, areaTaskOrder } = useDisplayOrderStore.getState();
      const { website: site, ...loose } = orders;
      expect(projectTaskOrder).toEqual({ website: site });
      expect(areaTaskOrder).toEqual(loose);
    });
  });

  it("a drop onto a project that left the cache changes nothing", () => {
    installVault({ tasks, projects: [], areas: [work] });
    const lookups = createEntityLookups(tasks, [], [work]);
    const { result } = renderHook(() => useAreaWork(input("work", "[[Work]]"), lookups), {
      wrapper: queryWrapper(client),
    });
    act(() => result.current.moveTask("loose-1", looseTasksContainer("work"), "website", null));
    expect(updates()).toEqual([]);
    expect(useDisplayOrderStore.getState().areaTaskOrder).toBeNull();
  });
});

describe("Project view", () => {
  it.each([
    ["with an area as a wikilink", "[[Work]]", "[[Work]]"],
    ["without an area", null, null],
  ])(
    "a new task %s: the project's title, the area as the project holds it",
    async (_name, projectArea, areaId) => {
      installVault({
        projects: [project("site", { title: "Website", area: projectArea })],
        tasks: [task("copy", { title: "Copy", status: "ready", project: "[[Website]]" })],
      });
      renderView(<ProjectView projectId="site" />);
      await createByCommand();
      expect(createdOptions()).toEqual([
        {
          title: "",
          status: "ready",
          projectId: "Website",
          areaId,
          scheduled: null,
          due: null,
          deferUntil: null,
        },
      ]);
      expect(rowIds()).toEqual(["copy", "new-1"]);
      expect(useDisplayOrderStore.getState().projectTaskOrder).toEqual({ site: ["copy", "new-1"] });
      expect(screen.getByRole("textbox", { name: "Task title" })).toBeInTheDocument();
    },
  );

  it.each([
    ["no notes: no block", { description: null, body: "" }, null],
    ["a body alone", { description: null, body: "Body text" }, "Body text"],
    ["both", { description: "Short", body: "Long" }, "Short Long"],
  ])("notes, %s", (_name, fields, excerpt) => {
    installVault({ projects: [project("site", { title: "Website", ...fields })] });
    renderView(<ProjectView projectId="site" />);
    expect(screen.getByText("No tasks yet")).toBeInTheDocument();
    const shown = document.querySelector("[data-slot=notes-excerpt]");
    expect(shown?.textContent ?? null).toBe(excerpt);
  });

  it("a project that is gone shows its not-found block", () => {
    installVault({});
    renderView(<ProjectView projectId="gone" />);
    expect(screen.getByText("Project not found")).toBeInTheDocument();
  });
});
