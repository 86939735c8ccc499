import { fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import type { Task } from "../../../shared/bindings";
import { TooltipProvider } from "../../../shared/ui/tooltip";
import { project, task } from "../../../test/fixtures";
import { KanbanBoard, type KanbanBoardProps } from "./kanban-board";
import { KanbanSwimlaneBoard } from "./kanban-swimlane-board";
import { useKanbanCollapse, useSwimlaneCollapse } from "./use-board-collapse";

const column = (label: string) => screen.getByRole("region", { name: label });
const cardsIn = (element: HTMLElement) =>
  [...element.querySelectorAll("[data-slot=board-card]")].map((e) =>
    e.getAttribute("data-task-id"),
  );

/** A view holding the collapse state, with a switch between its list and its board. */
function Host({ tasks, ...props }: Partial<KanbanBoardProps> & { tasks: Task[] }) {
  const { collapsedColumns, toggleColumn } = useKanbanCollapse();
  const [board, setBoard] = useState(true);
  return (
    <TooltipProvider>
      <button type="button" onClick={() => setBoard((b) => !b)}>
        switch
      </button>
      {board && (
        <KanbanBoard
          tasks={tasks}
          collapsedColumns={collapsedColumns}
          onColumnCollapseChange={toggleColumn}
          onTaskStatusChange={() => {}}
          onTasksReorder={() => {}}
          getTaskById={(id) => tasks.find((t) => t.id === id)}
          {...props}
        />
      )}
    </TooltipProvider>
  );
}

describe("status board", () => {
  const tasks = [
    task("i1", { status: "inbox", title: "Triage" }),
    task("r1", { status: "ready", title: "First" }),
    task("r2", { status: "ready", title: "Second" }),
    task("b1", { status: "blocked", title: "Waiting" }),
    task("d1", { status: "done", title: "Shipped" }),
  ];

  it("shows the columns in order, only Ready, In Progress and Blocked open at first", () => {
    render(<Host tasks={tasks} />);
    const strips = screen
      .getAllByRole("button", { name: /^Expand / })
      .map((b) => b.getAttribute("aria-label"));
    expect(strips).toEqual([
      "Expand Inbox (1)",
      "Expand Icebox (0)",
      "Expand Done (1)",
      "Expand Dropped (0)",
    ]);
    const order = [
      ...document.querySelectorAll("[data-slot=board-column], [data-slot=board-column-collapsed]"),
    ].map((e) => e.getAttribute("data-status"));
    expect(order).toEqual([
      "inbox",
      "icebox",
      "ready",
      "in-progress",
      "blocked",
      "done",
      "dropped",
    ]);
    expect(cardsIn(column("Ready"))).toEqual(["r1", "r2"]);
    expect(within(column("In Progress")).getByText("Drop tasks here")).toBeInTheDocument();
    expect(within(column("In Progress")).getByText("0")).toBeInTheDocument();
    expect(within(column("Blocked")).queryByText("Drop tasks here")).toBeNull();
  });

  it("shows the tooltip of the collapsed column under the pointer, one after another", async () => {
    const user = userEvent.setup();
    render(<Host tasks={tasks} />);
    const tooltip = () => document.querySelector("[data-slot=tooltip-content]");
    for (const name of ["Expand Inbox (1)", "Expand Done (1)", "Expand Icebox (0)"]) {
      await user.hover(screen.getByRole("button", { name }));
      await vi.waitFor(() => expect(tooltip()).toHaveTextContent(name), { timeout: 3000 });
      await user.unhover(screen.getByRole("button", { name }));
    }
    await user.hover(screen.getByRole("button", { name: "Collapse Ready" }));
    await vi.waitFor(() => expect(tooltip()).toBeNull(), { timeout: 3000 });
  });

  it("keeps a collapsed column through a switch to the list and back", () => {
    render(<Host tasks={tasks} />);
    fireEvent.click(screen.getByRole("button", { name: "Collapse Ready" }));
    expect(screen.getByRole("button", { name: "Expand Ready (2)" })).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "switch" }));
    expect(screen.queryByRole("button", { name: /Ready/ })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "switch" }));
    fireEvent.click(screen.getByRole("button", { name: "Expand Ready (2)" }));
    expect(cardsIn(column("Ready"))).toEqual(["r1", "r2"]);
  });

  it("opens the title of a task added in a column, and a title given ends that", async () => {
    let shown = tasks;
    const onTaskTitleChange = vi.fn();
    const onCreateTask = vi.fn(async () => {
      shown = [...shown, task("new", { status: "blocked", title: "" })];
      view.rerender(
        <Host tasks={shown} onCreateTask={onCreateTask} onTaskTitleChange={onTaskTitleChange} />,
      );
      return "new";
    });
    const view = render(
      <Host tasks={shown} onCreateTask={onCreateTask} onTaskTitleChange={onTaskTitleChange} />,
    );
    expect(screen.getAllByRole("button", { name: "Add task" })).toHaveLength(3);
    fireEvent.click(within(column("Blocked")).getByRole("button", { name: "Add task" }));
    expect(onCreateTask).toHaveBeenCalledWith("blocked");

    const field = await screen.findByRole("textbox", { name: "Task title" });
    expect(field).toHaveFocus();
    expect(cardsIn(column("Blocked"))).toEqual(["b1", "new"]);
    fireEvent.change(field, { target: { value: "  Call the supplier " } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onTaskTitleChange).toHaveBeenCalledWith("new", "Call the supplier");
    expect(screen.queryByRole("textbox", { name: "Task title" })).toBeNull();
  });

  it("shows the project's name on a card, else the area's, and leaves controls read-only without handlers", () => {
    render(
      <Host
        tasks={[
          task("p", {
            status: "ready",
            title: "With project",
            project: "[[Site]]",
            area: "[[Work]]",
          }),
          task("a", { status: "ready", title: "With area", area: "[[Work]]" }),
        ]}
        getProjectName={(ref) => (ref === "[[Site]]" ? "Site" : undefined)}
        getAreaName={(ref) => (ref === "[[Work]]" ? "Work" : undefined)}
      />,
    );
    const ready = column("Ready");
    expect(within(ready).getByText("Site")).toBeInTheDocument();
    expect(within(ready).getAllByText("Work")).toHaveLength(1);
    expect(within(ready).queryByRole("button", { name: "Due" })).toBeNull();
  });
});

function SwimlaneHost(props: {
  projects: ReturnType<typeof project>[];
  tasksByProject: Record<string, Task[]>;
  loose?: Task[];
  onProjectClick?: (id: string) => void;
}) {
  const { collapsedColumns, toggleColumn } = useSwimlaneCollapse();
  const all = [...Object.values(props.tasksByProject).flat(), ...(props.loose ?? [])];
  return (
    <TooltipProvider>
      <KanbanSwimlaneBoard
        projects={props.projects}
        tasksByProject={props.tasksByProject}
        areaDirectTasks={props.loose}
        collapsedColumns={collapsedColumns}
        onColumnCollapseChange={toggleColumn}
        onTaskStatusChange={() => {}}
        onTaskProjectChange={() => {}}
        onTasksReorder={() => {}}
        getTaskById={(id) => all.find((t) => t.id === id)}
        onProjectClick={props.onProjectClick}
      />
    </TooltipProvider>
  );
}

describe("swimlane board", () => {
  const alpha = project("pa", { title: "Alpha" });
  const alphabet = project("pb", { title: "Alphabet" });
  const both = task("both", { status: "ready", title: "In both", project: "[[Alphabet]]" });
  const own = task("own", { status: "blocked", project: "[[Alpha]]" });
  const loose = task("loose", { status: "in-progress", title: "Loose one" });

  it("shows a task named by two lane titles once, the loose lane only where it has tasks", () => {
    const onProjectClick = vi.fn();
    render(
      <SwimlaneHost
        projects={[alpha, alphabet]}
        tasksByProject={{ pa: [both, own], pb: [both] }}
        loose={[loose]}
        onProjectClick={onProjectClick}
      />,
    );
    expect(document.querySelectorAll('[data-task-id="both"]')).toHaveLength(1);
    expect(
      screen.getAllByRole("button", { name: /^Expand / }).map((b) => b.getAttribute("aria-label")),
    ).toEqual(["Expand Inbox (0)", "Expand Icebox (0)"]);
    const ready = column("Ready");
    const lanes = [...ready.querySelectorAll("[data-slot=board-lane]")].map((e) =>
      e.getAttribute("data-lane"),
    );
    // Every project lane in every column; no loose lane without loose tasks.
    expect(lanes).toEqual(["pa", "pb"]);
    expect(within(column("In Progress")).getByText("Loose Tasks")).toBeInTheDocument();
    fireEvent.click(within(ready).getAllByRole("button", { name: "Go to project" })[1]);
    expect(onProjectClick).toHaveBeenCalledWith("pb");
  });

  it('reads "No projects" without projects and loose tasks', () => {
    render(<SwimlaneHost projects={[]} tasksByProject={{}} />);
    expect(within(column("Ready")).getByText("No projects")).toBeInTheDocument();
  });
});
