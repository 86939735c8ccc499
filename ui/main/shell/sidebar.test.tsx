import { QueryClient } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { area, project, task } from "../../test/fixtures";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { queryWrapper } from "../../test/query-wrapper";
import { vaultKeys } from "../data/keys";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useUIStore } from "../stores/ui-store";
import { Sidebar } from "./sidebar";
import { projectDragId, sidebarDragOver, sidebarDrop } from "./sidebar-drag";
import {
  ORPHAN_GROUP,
  computeSidebarOrder,
  projectAreaUpdate,
  projectMoveOrders,
  reorderedIds,
} from "./sidebar-order";

// How often each draggable row of the sidebar rendered, by its drag id.
const rowRenders = vi.hoisted(() => new Map<string, number>());
vi.mock("@dnd-kit/sortable", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@dnd-kit/sortable")>();
  return {
    ...actual,
    useSortable: (args: Parameters<typeof actual.useSortable>[0]) => {
      rowRenders.set(String(args.id), (rowRenders.get(String(args.id)) ?? 0) + 1);
      return actual.useSortable(args);
    },
  };
});

const work = area("w", { title: "Work" });
const home = area("h", { title: "Home" });
const old = area("o", { title: "Old", status: "archived" });
const projects = [
  project("p1", { title: "Website", area: "[[Work]]" }),
  project("p2", { title: "Chores", area: "[[Homework]]" }),
  project("p3", { title: "Garden", area: "[[Home]]" }),
  project("p4", { title: "Loose" }),
  project("p5", { title: "Archive", area: "[[Old]]" }),
  project("p6", { title: "Lost", area: "[[Nowhere]]" }),
  project("p7", { title: "Blank", area: "" }),
  project("p8", { title: "Attic", area: "[[Areas/Home|H]]" }),
];

describe("sidebar order", () => {
  it("lists active areas and groups projects by the area their reference names", () => {
    const order = computeSidebarOrder([work, old, home], projects, null, null);
    expect(order.areaOrder).toEqual(["w", "h"]);
    // "[[Homework]]" holds "Home" but names no area; "Old" is archived, "Nowhere" is no area,
    // so those three projects are in no group.
    expect(order.projectOrder).toEqual({
      w: ["p1"],
      h: ["p3", "p8"],
      [ORPHAN_GROUP]: ["p4", "p7"],
    });
    expect(order.getOrderedProjects("o")).toEqual([]);
  });

  it("puts stored ids first, new ones after, and skips archived or gone ones", () => {
    const newer = area("n", { title: "New" });
    const order = computeSidebarOrder([work, home, old, newer], projects, ["o", "h", "gone", "w"], {
      h: ["p8", "p2"],
    });
    expect(order.areaOrder).toEqual(["h", "w", "n"]);
    expect(order.projectOrder.h).toEqual(["p8", "p3"]);
  });

  it("moves a project's group order by its reference, whatever was stored", () => {
    const moved = projects.map((p) => (p.id === "p3" ? { ...p, area: "[[Work]]" } : p));
    const order = computeSidebarOrder([work, home], moved, null, { h: ["p3", "p8"] });
    expect(order.projectOrder).toMatchObject({ w: ["p1", "p3"], h: ["p8"] });
  });

  it.each([
    [["a", "b", "c"], "a", "c", ["b", "c", "a"]],
    [["a", "b", "c"], "c", "a", ["c", "a", "b"]],
    [["a", "b"], "a", "x", null],
  ])("reorders %j moving %s to %s", (order, moved, target, expected) => {
    expect(reorderedIds(order, moved, target)).toEqual(expected);
  });

  it("moves a project between groups and files it under the target's plain title", () => {
    expect(projectMoveOrders({ w: ["p1", "p9"], h: ["p3"] }, "p1", "w", "h")).toEqual({
      w: ["p9"],
      h: ["p3", "p1"],
    });
    expect(projectAreaUpdate("p1", "h", [work, home])).toMatchObject({
      id: "p1",
      area: "Home",
      title: null,
    });
    expect(projectAreaUpdate("p1", ORPHAN_GROUP, [work, home]).area).toBe("");
    expect(projectAreaUpdate("p1", "gone", [work, home]).area).toBe("");
  });
});

const areaItem = (id: string) => ({
  id: `area-${id}`,
  data: { type: "area", id, containerId: null },
});
const projectItem = (id: string, group: string) => ({
  id: projectDragId(group, id),
  data: { type: "project", id, containerId: group },
});

describe("sidebar drags", () => {
  it("reorders areas live, but only over another area", () => {
    expect(sidebarDragOver(areaItem("w"), areaItem("h"))).toEqual({
      type: "reorder-areas",
      movedId: "w",
      targetId: "h",
    });
    expect(sidebarDragOver(areaItem("w"), projectItem("p3", "h"))).toBeNull();
    expect(sidebarDragOver(areaItem("w"), areaItem("w"))).toBeNull();
  });

  it("only marks the group a project hovers: the move is sent at the drop, once", () => {
    for (const over of [
      areaItem("h"),
      projectItem("p3", "h"),
      areaItem("x"),
      { id: ORPHAN_GROUP, data: undefined },
    ])
      expect(sidebarDragOver(projectItem("p1", "w"), over)?.type).toBe("hover-group");
    expect(sidebarDragOver(projectItem("p1", "w"), projectItem("p9", "w"))).toEqual({
      type: "hover-group",
      groupKey: null,
    });
  });

  it.each([
    [
      "onto another area's header",
      areaItem("h"),
      { type: "move-project", projectId: "p1", fromGroup: "w", toGroup: "h" },
    ],
    [
      "onto a project of another group",
      projectItem("p3", "h"),
      { type: "move-project", projectId: "p1", fromGroup: "w", toGroup: "h" },
    ],
    [
      "onto the empty No Area zone",
      { id: ORPHAN_GROUP, data: undefined },
      { type: "move-project", projectId: "p1", fromGroup: "w", toGroup: ORPHAN_GROUP },
    ],
    [
      "onto a project of No Area",
      projectItem("p4", ORPHAN_GROUP),
      { type: "move-project", projectId: "p1", fromGroup: "w", toGroup: ORPHAN_GROUP },
    ],
    [
      "onto a project of its own group",
      projectItem("p9", "w"),
      { type: "reorder-projects", groupKey: "w", movedId: "p1", targetId: "p9" },
    ],
    ["onto its own area's header", areaItem("w"), null],
    ["outside", null, null],
  ])("a project dropped %s", (_name, over, drop) => {
    expect(sidebarDrop(projectItem("p1", "w"), over)).toEqual(drop);
  });
});

describe("sidebar", () => {
  let client: QueryClient;
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    client = new QueryClient({
      defaultOptions: { queries: { retry: false, staleTime: Infinity } },
    });
    client.setQueryData(vaultKeys.areas(), [work, home]);
    client.setQueryData(vaultKeys.projects(), [
      project("p1", { title: "Website", area: "[[Work]]", status: "in-progress" }),
      project("p2", { title: "Quiet", area: "[[Work]]", status: "paused" }),
    ]);
    client.setQueryData(vaultKeys.tasks(), [
      task("t1", { project: "[[Website]]", status: "done" }),
      task("t2", { project: "[[Website]]", status: "dropped" }),
      task("t3", { project: "[[Website]]", status: "ready" }),
    ]);
    useNavigationStore.getState().resetNavigation();
    useUIStore.getState().expandAllAreas();
    useDisplayOrderStore.getState().resetAllOrder();
  });
  const renderSidebar = () => render(<Sidebar />, { wrapper: queryWrapper(client) });
  const entry = (slot: string, text: string) =>
    [...document.querySelectorAll(`[data-slot=${slot}]`)].find((e) =>
      e.textContent?.includes(text),
    )!;

  // The texts of the highlighted entries.
  const highlighted = () =>
    [...document.querySelectorAll("[data-active=true]")].map((e) => e.textContent);

  it("navigates from each entry and highlights the current one alone", () => {
    renderSidebar();
    expect(highlighted()).toEqual(["Today"]);
    const steps: [() => Element, unknown, string][] = [
      [() => screen.getByRole("button", { name: "Inbox" }), { type: "nav", id: "inbox" }, "Inbox"],
      [() => entry("sidebar-area", "Work"), { type: "area", id: "w" }, "Work"],
      [() => entry("sidebar-project", "Website"), { type: "project", id: "p1" }, "Website"],
      [() => entry("sidebar-project", "Quiet"), { type: "project", id: "p2" }, "Quiet"],
      [() => screen.getByRole("button", { name: "No Area" }), { type: "no-area" }, "No Area"],
      [() => entry("sidebar-area", "Home"), { type: "area", id: "h" }, "Home"],
    ];
    for (const [target, selection, text] of steps) {
      fireEvent.click(target());
      expect(useNavigationStore.getState().selection).toEqual(selection);
      expect(highlighted()).toEqual([text]);
    }
    // A selection made elsewhere (history, palette, deep link) moves the highlight too.
    act(() => useNavigationStore.getState().goBack());
    expect(highlighted()).toEqual(["No Area"]);
  });

  it("follows the tasks in a project's progress ring", async () => {
    renderSidebar();
    const ring = () =>
      entry("sidebar-project", "Website").querySelector("[data-slot=progress-ring]");
    expect(ring()).toHaveAttribute("data-completion", "67");
    act(() =>
      client.setQueryData(vaultKeys.tasks(), [
        task("t1", { project: "[[Website]]", status: "done" }),
        task("t3", { project: "[[Website]]", status: "ready" }),
      ]),
    );
    await waitFor(() => expect(ring()).toHaveAttribute("data-completion", "50"));
  });

  it("collapses an area with its chevron without selecting it", () => {
    renderSidebar();
    fireEvent.click(screen.getAllByRole("button", { name: "Collapse area" })[0]);
    expect(useUIStore.getState().collapsedAreaIds.has("w")).toBe(true);
    expect(useNavigationStore.getState().selection).toEqual({ type: "nav", id: "today" });
    expect(entry("sidebar-project", "Website")).toBeUndefined();
    act(() => useUIStore.getState().expandAllAreas());
    expect(entry("sidebar-project", "Website")).toBeDefined();
  });

  it("shows progress as a ring, paused projects muted, and an empty No Area as a drop zone", () => {
    renderSidebar();
    expect(
      entry("sidebar-project", "Website").querySelector("[data-slot=progress-ring]"),
    ).toHaveAttribute("data-completion", "67");
    expect(screen.getByLabelText("Paused")).toBeInTheDocument();
    expect(screen.getByText("Quiet")).toHaveClass("text-muted-foreground");
    expect(screen.getByText("Drop here")).toBeInTheDocument();
  });
  it("follows a change of the tasks alone in the progress rings", async () => {
    renderSidebar();
    const ring = () =>
      entry("sidebar-project", "Website")
        .querySelector("[data-slot=progress-ring]")
        ?.getAttribute("data-completion");
    expect(ring()).toBe("67");
    act(() =>
      client.setQueryData(vaultKeys.tasks(), [
        task("t1", { project: "[[Website]]", status: "done" }),
        task("t3", { project: "[[Website]]", status: "ready" }),
      ]),
    );
    await waitFor(() => expect(ring()).toBe("50"));
  });

  it("renders again only the rows a change of the tasks changes", async () => {
    renderSidebar();
    const ring = (title: string) =>
      entry("sidebar-project", title)
        .querySelector("[data-slot=progress-ring]")
        ?.getAttribute("data-completion");
    await waitFor(() => expect(ring("Website")).toBe("67"));
    rowRenders.clear();
    act(() =>
      client.setQueryData(vaultKeys.tasks(), [
        task("t1", { project: "[[Website]]", status: "done" }),
        task("t3", { project: "[[Website]]", status: "ready" }),
      ]),
    );
    await waitFor(() => expect(ring("Website")).toBe("50"));
    // With a thousand projects, each row drawn again for nothing costs the page's one thread.
    expect(rowRenders.get(projectDragId("w", "p1"))).toBeGreaterThan(0);
    expect(rowRenders.get(projectDragId("w", "p2")) ?? 0).toBe(0);
  });

  it("with hundreds of projects shows the first rows at once and the rest in display order soon after", async () => {
    const areas = Array.from({ length: 40 }, (_, a) => area(`a${a}`, { title: `Area ${a}` }));
    const many = [
      ...areas.flatMap((a, i) =>
        Array.from({ length: 8 }, (_, n) =>
          project(`${a.id}-${n}`, { title: `P ${i}.${n}`, area: `[[${a.title}]]` }),
        ),
      ),
      ...Array.from({ length: 30 }, (_, n) => project(`loose-${n}`, { title: `Loose ${n}` })),
    ];
    client.setQueryData(vaultKeys.areas(), areas);
    client.setQueryData(vaultKeys.projects(), many);
    useUIStore.setState({ collapsedAreaIds: new Set(["a3"]) });
    const order = computeSidebarOrder(areas, many, null, null);
    const expected = [
      ...order.orderedAreas.flatMap((a) => [
        a.id,
        ...(a.id === "a3" ? [] : order.getOrderedProjects(a.id).map((p) => p.id)),
      ]),
      ...order.getOrderedProjects(ORPHAN_GROUP).map((p) => p.id),
    ];
    const shown = () =>
      [...document.querySelectorAll("[data-area-id], [data-project-id]")].map(
        (row) => row.getAttribute("data-area-id") ?? row.getAttribute("data-project-id"),
      );

    // Until the tasks are in, the fixed views only; then the first rows at once.
    client.removeQueries({ queryKey: vaultKeys.tasks() });
    let answerTasks = (_tasks: unknown[]) => {};
    ipc.on("list_tasks", () => new Promise((resolve) => (answerTasks = resolve)));
    renderSidebar();
    expect(screen.getByRole("button", { name: "Inbox" })).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(shown()).toEqual([]);

    act(() => answerTasks([]));
    await waitFor(() => expect(shown().length).toBeGreaterThan(20));
    const first = shown();
    expect(first).toEqual(expected.slice(0, first.length));
    // The rest arrives in steps after paints; each step renders a hundred and sixty draggable rows,
    // which a loaded machine's test DOM takes seconds over.
    await waitFor(() => expect(shown()).toEqual(expected), { timeout: 45_000 });
    expect(entry("sidebar-project", "P 3.0")).toBeUndefined();
  }, 60_000);
});
