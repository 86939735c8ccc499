import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { task } from "../../test/fixtures";
import { TaskItem } from "./task-item";

// Runs in a time zone west and one east of UTC: a stored day must show and come back unchanged.
describe("task item dates", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 12, 23, 30));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("shows a stored day as that local day and picks 10 March as its own text", async () => {
    const onScheduledChange = vi.fn();
    render(
      <TaskItem
        task={task("a", { scheduled: "2025-03-10" })}
        onScheduledChange={onScheduledChange}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Scheduled: Last Mon" }));
    const field = await waitFor(() => screen.getByPlaceholderText("Scheduled"));
    expect(field).toHaveAttribute("aria-activedescendant", "date-2025-03-10");
    fireEvent.click(screen.getByRole("gridcell", { name: "Tuesday, March 11, 2025" }));
    fireEvent.click(screen.getByRole("button", { name: "Scheduled: Last Mon" }));
    await waitFor(() => screen.getByPlaceholderText("Scheduled"));
    fireEvent.keyDown(screen.getByPlaceholderText("Scheduled"), { key: "Enter" });
    expect(onScheduledChange.mock.calls).toEqual([["2025-03-11"], ["2025-03-10"]]);
  });

  it("picks by PageDown from a due date of 31 January", async () => {
    const onDueChange = vi.fn();
    render(<TaskItem task={task("a", { due: "2025-01-31" })} onDueChange={onDueChange} />);
    fireEvent.click(screen.getByRole("button", { name: "Due: 31 Jan" }));
    const field = await waitFor(() => screen.getByPlaceholderText("Due"));
    fireEvent.keyDown(field, { key: "PageDown" });
    fireEvent.keyDown(field, { key: "Enter" });
    expect(onDueChange.mock.calls).toEqual([["2025-02-28"]]);
  });
});
