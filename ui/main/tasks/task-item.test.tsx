import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task, TaskStatus } from "../../shared/bindings";
import { task } from "../../test/fixtures";
import { TaskCheckbox } from "./task-checkbox";
import { TaskItem, type TaskItemProps } from "./task-item";

// Wednesday 12 March 2025.
const NOW = new Date(2025, 2, 12, 10, 0);

function renderItem(props: Partial<TaskItemProps> & { task?: Task } = {}) {
  const onClick = vi.fn();
  const onParentKey = vi.fn();
  const view = render(
    <div onKeyDown={onParentKey}>
      <TaskItem
        task={props.task ?? task("a", { title: "Water the plants" })}
        onClick={onClick}
        {...props}
      />
    </div>,
  );
  const card = view.container.querySelector<HTMLElement>('[data-slot="task-item"]')!;
  return { onClick, onParentKey, card, ...view };
}

const titleField = () => screen.getByRole("textbox", { name: "Task title" });

describe("task checkbox", () => {
  it.each<[TaskStatus, string, TaskStatus]>([
    ["done", "Mark as incomplete", "ready"],
    ["ready", "Mark as complete", "done"],
    ["inbox", "Mark as complete", "done"],
    ["icebox", "Mark as complete", "done"],
    ["in-progress", "Mark as complete", "done"],
    ["blocked", "Mark as complete", "done"],
    ["dropped", "Mark as complete", "done"],
  ])("a %s task is labelled %j and toggles to %s", (status, label, toggled) => {
    const onStatusChange = vi.fn();
    const onEditClick = vi.fn();
    render(
      <TaskItem
        task={task("a", { status })}
        size="compact"
        onStatusChange={onStatusChange}
        onEditClick={onEditClick}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(onStatusChange.mock.calls).toEqual([[toggled]]);
    expect(onEditClick).not.toHaveBeenCalled();
  });

  it("draws a dropped task as a filled cross", () => {
    render(<TaskCheckbox status="dropped" onToggle={() => {}} />);
    const box = screen.getByRole("button", { name: "Mark as complete" });
    expect(box.className).toContain("bg-status-dropped");
    expect(box.querySelector("[data-icon=mark-x]")).not.toBeNull();
  });

  it.each(["Enter", " "])(
    "toggles on %j with its default cancelled and kept from the row",
    (key) => {
      const onToggle = vi.fn();
      const onRowKey = vi.fn();
      render(
        <div onKeyDown={onRowKey}>
          <TaskCheckbox status="ready" onToggle={onToggle} />
        </div>,
      );
      expect(fireEvent.keyDown(screen.getByRole("button"), { key })).toBe(false);
      expect(onToggle).toHaveBeenCalledTimes(1);
      expect(onRowKey).not.toHaveBeenCalled();
    },
  );
});

describe("task item title", () => {
  it("starts no edit on double-click without a title callback", () => {
    const { card } = renderItem();
    fireEvent.doubleClick(card);
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("edits on double-click with the whole title selected", () => {
    const { card } = renderItem({ onTitleChange: () => {} });
    fireEvent.doubleClick(card);
    const field = titleField() as HTMLTextAreaElement;
    expect(field).toHaveFocus();
    expect(field).toHaveValue("Water the plants");
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 16]);
    expect(field).toHaveAttribute("placeholder", "Task title...");
  });

  it.each([
    ["a title with spaces around it", "  Water the roses  ", ["Water the roses"]],
    ["spaces only", "   ", []],
    ["the unchanged title", "Water the plants", []],
    ["the unchanged title with spaces", " Water the plants ", []],
  ])("sends %s on Enter only when it is a new, non-empty title", (_, typed, calls) => {
    const onTitleChange = vi.fn();
    const { card } = renderItem({ onTitleChange });
    fireEvent.doubleClick(card);
    fireEvent.change(titleField(), { target: { value: typed } });
    expect(fireEvent.keyDown(titleField(), { key: "Enter" })).toBe(false);
    expect(onTitleChange.mock.calls).toEqual(calls.map((title) => [title]));
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("restores the title on Escape and sends nothing", () => {
    const onTitleChange = vi.fn();
    const { card } = renderItem({ onTitleChange });
    fireEvent.doubleClick(card);
    fireEvent.change(titleField(), { target: { value: "Something else" } });
    fireEvent.keyDown(titleField(), { key: "Escape" });
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(card).toHaveTextContent("Water the plants");
    fireEvent.doubleClick(card);
    expect(titleField()).toHaveValue("Water the plants");
    expect(onTitleChange).not.toHaveBeenCalled();
  });

  it("keeps editing on Shift+Enter, sends once on leaving the field, and keeps keys from the list", () => {
    const onTitleChange = vi.fn();
    const { card, onParentKey } = renderItem({ onTitleChange });
    fireEvent.doubleClick(card);
    fireEvent.change(titleField(), { target: { value: "Line one" } });
    expect(fireEvent.keyDown(titleField(), { key: "Enter", shiftKey: true })).toBe(true);
    fireEvent.keyDown(titleField(), { key: "ArrowDown" });
    expect(titleField()).toBeInTheDocument();
    expect(onParentKey).not.toHaveBeenCalled();
    fireEvent.blur(titleField());
    expect(onTitleChange.mock.calls).toEqual([["Line one"]]);
  });

  it("starts the edit with Enter only on a selected card", () => {
    const { card, rerender } = renderItem({ onTitleChange: () => {} });
    fireEvent.keyDown(card, { key: "Enter" });
    expect(screen.queryByRole("textbox")).toBeNull();
    rerender(
      <TaskItem
        task={task("a", { title: "Water the plants" })}
        onTitleChange={() => {}}
        isSelected
      />,
    );
    const selected = document.querySelector<HTMLElement>('[data-slot="task-item"]')!;
    expect(fireEvent.keyDown(selected, { key: "Enter" })).toBe(false);
    expect(titleField()).toHaveFocus();
  });

  it("can start in edit mode", () => {
    renderItem({ onTitleChange: () => {}, autoFocusEdit: true });
    expect(titleField()).toHaveFocus();
  });
});

describe("task item details", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(NOW);
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each<[TaskStatus, boolean]>([
    ["ready", true],
    ["in-progress", true],
    ["done", false],
    ["dropped", false],
  ])("draws a due date of yesterday on a %s task as overdue: %s", (status, overdue) => {
    renderItem({ task: task("a", { status, due: "2025-03-11" }) });
    const due = screen.getByTitle("Due");
    expect(due).toHaveTextContent("Yesterday");
    expect(due.className.includes("text-date-overdue")).toBe(overdue);
  });

  it("shows no trigger for a missing date it cannot edit, and opens nothing for a shown one", () => {
    renderItem({ task: task("a", { scheduled: "2025-03-13" }) });
    expect(screen.queryByRole("button", { name: /^Due/ })).toBeNull();
    expect(screen.queryByRole("button", { name: /^Scheduled/ })).toBeNull();
    fireEvent.click(screen.getByText("Tomorrow"));
    expect(screen.queryByRole("textbox")).toBeNull();
  });

  it("offers a faint trigger for a missing date it can edit, with no Clear", async () => {
    renderItem({ onDueChange: () => {} });
    fireEvent.click(screen.getByRole("button", { name: "Due" }));
    await waitFor(() => expect(screen.getByPlaceholderText("Due")).toHaveFocus());
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  it("clears the due date to null", async () => {
    const onDueChange = vi.fn();
    const { onClick } = renderItem({ task: task("a", { due: "2025-03-20" }), onDueChange });
    fireEvent.click(screen.getByRole("button", { name: "Due: 20 Mar" }));
    await waitFor(() => expect(screen.getByPlaceholderText("Due")).toHaveFocus());
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onDueChange.mock.calls).toEqual([[null]]);
    await waitFor(() => expect(screen.queryByPlaceholderText("Due")).toBeNull());
    expect(onClick).not.toHaveBeenCalled();
  });

  it("follows the project, else the area, from the context label without opening the card", () => {
    const onProjectClick = vi.fn();
    const onAreaClick = vi.fn();
    const { onClick, rerender } = renderItem({
      projectName: "Garden",
      areaName: "Home",
      onProjectClick,
      onAreaClick,
    });
    fireEvent.click(screen.getByRole("button", { name: "Garden" }));
    expect(onProjectClick).toHaveBeenCalledTimes(1);
    rerender(
      <TaskItem task={task("a")} onClick={onClick} areaName="Home" onAreaClick={onAreaClick} />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Home" }));
    expect(onAreaClick).toHaveBeenCalledTimes(1);
    expect(onClick).not.toHaveBeenCalled();
  });

  it("opens the status menu from its pill without opening the card", async () => {
    const onStatusChange = vi.fn();
    const { onClick } = renderItem({ onStatusChange });
    fireEvent.click(screen.getByRole("button", { name: "Inbox" }));
    await waitFor(() => screen.getByRole("menu"));
    fireEvent.click(screen.getByRole("menuitem", { name: "In Progress" }));
    expect(onStatusChange.mock.calls).toEqual([["in-progress"]]);
    expect(onClick).not.toHaveBeenCalled();
  });

  it("is clicked, and on right-click hands over the menu instead of the web view's", () => {
    const onContextMenu = vi.fn();
    const { card, onClick } = renderItem({ onContextMenu });
    fireEvent.click(card);
    expect(onClick).toHaveBeenCalledTimes(1);
    expect(fireEvent.contextMenu(card)).toBe(false);
    expect(onContextMenu).toHaveBeenCalledTimes(1);
  });

  it("strikes a finished task through and marks a deferred one", () => {
    renderItem({ task: task("a", { title: "Done thing", status: "done" }) });
    expect(screen.getByText("Done thing")).toHaveClass("line-through");
    const { card } = renderItem({ task: task("b", { title: "Later" }), variant: "deferred" });
    expect(card.querySelector("[data-icon=hourglass]")).not.toBeNull();
  });
});
