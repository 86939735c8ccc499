import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { Sun } from "lucide-react";
import { describe, expect, it, vi } from "vitest";
import { task } from "../../test/fixtures";
import type { TodayHeading } from "../stores/display-order-store";
import { CrossListDragContext } from "./cross-list-context";
import { sectionItemKey, type SectionItem } from "./section-item-list";
import { TaskSection } from "./task-section";

const heading = (id: string, title = ""): TodayHeading => ({ id, title, color: "blue" });
const taskItem = (id: string): SectionItem => ({
  type: "task",
  id,
  data: task(id, { title: `Task ${id}` }),
});
const headingItem = (id: string, title = ""): SectionItem => ({
  type: "heading",
  id,
  data: heading(id, title),
});

function renderSection(initial: SectionItem[], onCreateTask = vi.fn()) {
  const spies = {
    onHeadingDelete: vi.fn(),
    onHeadingTitleChange: vi.fn(),
    onItemsReorder: vi.fn(),
    onTaskStatusToggle: vi.fn(),
    onCreateTask,
  };
  function View() {
    const [items, setItems] = useState(initial);
    return (
      <CrossListDragContext
        tasksByProject={{}}
        onTaskMove={() => {}}
        onTasksReorder={() => {}}
        getTaskById={() => undefined}
      >
        <TaskSection
          sectionId="scheduled-today"
          title="Scheduled for Today"
          icon={Sun}
          orderedItems={items}
          onItemsReorder={spies.onItemsReorder}
          onAddHeading={() => {}}
          onHeadingTitleChange={spies.onHeadingTitleChange}
          onHeadingColorChange={() => {}}
          onHeadingDelete={(id) => {
            spies.onHeadingDelete(id);
            setItems((list) => list.filter((item) => item.id !== id));
          }}
          onTaskTitleChange={() => {}}
          onTaskStatusToggle={spies.onTaskStatusToggle}
          onCreateTask={spies.onCreateTask}
        />
      </CrossListDragContext>
    );
  }
  render(<View />);
  return spies;
}

const list = () => screen.getByRole("listbox");
const press = (key: string, init: Partial<KeyboardEventInit> = {}) =>
  fireEvent.keyDown(list(), { key, ...init });
const selected = () => document.querySelector("[data-selected=true]");

describe("sections with headings", () => {
  it("counts tasks only and shows a section of headings alone", () => {
    renderSection([headingItem("h1", "Morning")]);
    expect(screen.getByText("Morning")).toBeInTheDocument();
    expect(screen.queryByText("No tasks")).toBeNull();
    expect(screen.getByRole("button", { name: /Scheduled for Today/ })).not.toHaveTextContent(/\d/);
  });

  it("shows an untitled heading, and deletes a selected heading with Backspace", () => {
    const spies = renderSection([taskItem("a"), headingItem("h1"), headingItem("h2", "Later")]);
    expect(screen.getByText("Untitled")).toBeInTheDocument();
    list().focus();
    press("ArrowUp");
    expect(selected()).toHaveAttribute("data-heading-id", "h2");
    // Space on a heading is not the list's; Delete on it is.
    expect(press(" ")).toBe(true);
    expect(press("Backspace")).toBe(false);
    expect(spies.onHeadingDelete).toHaveBeenCalledWith("h2");
    // It was the last item: the new last one is selected.
    expect(selected()).toHaveAttribute("data-heading-id", "h1");
    press("ArrowUp");
    expect(press("Delete")).toBe(true);
    expect(spies.onHeadingDelete).toHaveBeenCalledTimes(1);
  });

  it("deleting the only item leaves nothing selected", () => {
    const spies = renderSection([headingItem("h1")]);
    list().focus();
    press("ArrowDown");
    press("Delete");
    expect(spies.onHeadingDelete).toHaveBeenCalledWith("h1");
    expect(selected()).toBeNull();
  });

  it("moves headings and tasks by keys as item keys, and creates after a selected heading", async () => {
    const onCreateTask = vi.fn(() => Promise.resolve(null));
    const spies = renderSection([taskItem("a"), headingItem("h1"), taskItem("b")], onCreateTask);
    list().focus();
    press("ArrowDown");
    press("ArrowDown");
    press("ArrowDown", { ctrlKey: true });
    expect(spies.onItemsReorder).toHaveBeenCalledWith([
      "a",
      "b",
      sectionItemKey(headingItem("h1")),
    ]);
    // The view did not apply the move: the selection stays with the heading, where it is.
    press("n", { ctrlKey: true });
    await waitFor(() => expect(onCreateTask).toHaveBeenCalledWith("heading:h1"));
  });

  it("renames a heading on Enter, and Escape sends nothing", () => {
    const spies = renderSection([headingItem("h1", "Morning")]);
    list().focus();
    press("ArrowDown");
    press("Enter");
    const field = screen.getByRole("textbox", { name: "Heading title" });
    fireEvent.change(field, { target: { value: "Evening" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(spies.onHeadingTitleChange).not.toHaveBeenCalled();
    press("Enter");
    fireEvent.change(screen.getByRole("textbox", { name: "Heading title" }), {
      target: { value: " Noon " },
    });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Heading title" }), { key: "Enter" });
    expect(spies.onHeadingTitleChange).toHaveBeenCalledWith("h1", "Noon");
  });
});
