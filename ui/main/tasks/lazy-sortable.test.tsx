import { useDndContext } from "@dnd-kit/core";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Task } from "../../shared/bindings";
import { TooltipProvider } from "../../shared/ui/tooltip";
import { task } from "../../test/fixtures";
import { KanbanBoard } from "./board/kanban-board";
import { CrossListDragContext } from "./cross-list-context";
import { taskDragId } from "./drag-ids";
import { SortableTaskList } from "./sortable-task-list";

/** The ids the drag context around holds as drop targets. */
function Registered() {
  const { droppableContainers } = useDndContext();
  return <output data-testid="registered">{[...droppableContainers.keys()].join(" ")}</output>;
}

const registered = () => screen.getByTestId("registered").textContent!.split(" ").filter(Boolean);

const noop = () => {};

function Lists({ lists }: { lists: Record<string, Task[]> }) {
  const all = Object.values(lists).flat();
  return (
    <CrossListDragContext
      tasksByProject={lists}
      onTaskMove={noop}
      onTasksReorder={noop}
      getTaskById={(id) => all.find((t) => t.id === id)}
    >
      {Object.entries(lists).map(([id, tasks]) => (
        <SortableTaskList
          key={id}
          tasks={tasks}
          projectId={id}
          onTasksReorder={noop}
          onTaskTitleChange={noop}
          onTaskStatusToggle={noop}
        />
      ))}
      <Registered />
    </CrossListDragContext>
  );
}

/** Presses `element` and moves the pointer by `dy` pixels, as a drag begins. */
function pressAndMove(element: HTMLElement, dy: number) {
  fireEvent.pointerDown(element, { isPrimary: true, button: 0, clientX: 10, clientY: 10 });
  act(() => {
    fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: 10 + dy });
  });
}

const rowOf = (title: string) => screen.getByText(title).closest<HTMLElement>("[role=option]")!;

describe("items that join the drag context when a drag needs them", () => {
  const lists = {
    today: [task("a", { title: "Alpha" }), task("b", { title: "Beta" })],
    later: [task("c", { title: "Gamma" })],
  };

  it("registers no row while none is pressed and no drag is under way", () => {
    render(<Lists lists={lists} />);
    expect(registered()).toEqual([]);
  });

  it("starts a drag from a row that had not registered, after 8 pixels", () => {
    render(<Lists lists={lists} />);
    const row = rowOf("Beta");
    pressAndMove(row, 4);
    // Pressed, the row alone has joined; the drag waits for the distance.
    expect(registered()).toEqual([taskDragId("today", "b")]);
    expect(screen.getAllByText("Beta")).toHaveLength(1);

    act(() => {
      fireEvent.pointerMove(document, { isPrimary: true, clientX: 10, clientY: 30 });
    });
    // The preview follows the pointer and the row stays behind, dimmed.
    expect(screen.getAllByText("Beta")).toHaveLength(2);
    expect(row).toHaveClass("opacity-50");
  });

  it("makes every row of every list a drop target once a drag is under way, and keeps them", () => {
    render(<Lists lists={lists} />);
    pressAndMove(rowOf("Alpha"), 20);
    const everyRow = [taskDragId("today", "a"), taskDragId("today", "b"), taskDragId("later", "c")];
    expect(registered().sort()).toEqual(everyRow.sort());

    act(() => {
      fireEvent.pointerUp(document, { isPrimary: true, clientX: 10, clientY: 30 });
    });
    expect(registered().sort()).toEqual(everyRow.sort());
  });

  it("starts a drag from a board card that had not registered", () => {
    const tasks = [task("r1", { status: "ready", title: "First" })];
    render(
      <TooltipProvider>
        <KanbanBoard
          tasks={tasks}
          collapsedColumns={new Set()}
          onColumnCollapseChange={noop}
          onTaskStatusChange={noop}
          onTasksReorder={noop}
          getTaskById={(id) => tasks.find((t) => t.id === id)}
        />
      </TooltipProvider>,
    );
    const card = screen.getByText("First").closest<HTMLElement>("[data-slot=board-card]")!;
    pressAndMove(card, 20);
    expect(screen.getAllByText("First")).toHaveLength(2);
    expect(card).toHaveClass("opacity-50");
  });
});
