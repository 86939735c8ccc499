import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DatePicker } from "./date-picker";
import { parseDateValue, toDateValue } from "./dates";

const field = () =>
  screen.getByRole("textbox", {
    name: "Search for a date, or use arrow keys to navigate calendar",
  });
const cell = (value: string) => document.getElementById(`date-${value}`)!;
const days = (fn: ReturnType<typeof vi.fn>) =>
  fn.mock.calls.map(([day]) => (day === null ? null : toDateValue(day as Date)));

function renderPicker(value: string | null, extra: { showClearButton?: boolean } = {}) {
  const onChange = vi.fn();
  const onCommit = vi.fn();
  render(
    <DatePicker
      value={value ? parseDateValue(value) : null}
      onChange={onChange}
      onCommit={onCommit}
      placeholder="Scheduled"
      {...extra}
    />,
  );
  return { onChange, onCommit };
}

describe("date picker", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(2025, 2, 12, 23, 30));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("opens on the value's day with the field focused and linked to the grid", () => {
    renderPicker("2025-03-10");
    expect(field()).toHaveFocus();
    expect(field()).toHaveAttribute("placeholder", "Scheduled");
    expect(field()).toHaveAttribute("aria-controls", "datepicker-grid");
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-03-10");
    expect(field()).toHaveAccessibleDescription(
      "Use arrow keys to navigate dates, Enter to select, or type to search",
    );
    const selected = screen.getByRole("gridcell", { name: "Monday, March 10, 2025" });
    expect(selected).toBe(cell("2025-03-10"));
    expect(selected).toHaveAttribute("aria-selected", "true");
    expect(selected).toHaveAttribute("tabindex", "0");
    expect(cell("2025-03-12")).toHaveAttribute("aria-current", "date");
    expect(cell("2025-03-12")).toHaveAttribute("tabindex", "-1");
    expect(screen.getByRole("grid", { name: "Calendar" })).toHaveAttribute("id", "datepicker-grid");
    expect(screen.getByText("March 2025")).toHaveAttribute("aria-live", "polite");
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
  });

  it("draws only the rows around the view, not all 5,200 weeks", () => {
    renderPicker("2025-03-10");
    const rows = within(screen.getByRole("grid")).getAllByRole("row");
    expect(rows.length).toBeGreaterThanOrEqual(7);
    expect(rows.length).toBeLessThanOrEqual(7 + 2 * 10 + 2);
  });

  it("starts on today without a value", () => {
    renderPicker(null);
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-03-12");
    expect(field()).toHaveAttribute("placeholder", "Scheduled");
  });

  it("moves the selection by keys without committing, and commits with Enter", () => {
    const { onChange, onCommit } = renderPicker("2025-01-31");
    fireEvent.keyDown(field(), { key: "PageDown" });
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-02-28");
    fireEvent.keyDown(field(), { key: "ArrowRight" });
    fireEvent.keyDown(field(), { key: "Home" });
    fireEvent.keyDown(field(), { key: "ArrowUp" });
    expect(days(onChange)).toEqual(["2025-02-28", "2025-03-01", "2025-03-12", "2025-03-05"]);
    expect(onCommit).not.toHaveBeenCalled();
    expect(cell("2025-03-05")).toHaveAttribute("aria-selected", "true");

    const enter = fireEvent.keyDown(field(), { key: "Enter" });
    expect(enter).toBe(false);
    expect(days(onCommit)).toEqual(["2025-03-05"]);
    expect((onCommit.mock.calls[0][0] as Date).getHours()).toBe(0);
  });

  it("cancels the default of the keys it handles and leaves other keys alone", () => {
    renderPicker("2025-03-10");
    expect(fireEvent.keyDown(field(), { key: "ArrowDown" })).toBe(false);
    expect(fireEvent.keyDown(field(), { key: "End" })).toBe(true);
    expect(fireEvent.keyDown(field(), { key: "Escape" })).toBe(true);
  });

  it("commits a clicked day", () => {
    const { onChange, onCommit } = renderPicker("2025-03-10");
    fireEvent.click(cell("2025-03-14"));
    expect(days(onChange)).toEqual(["2025-03-14"]);
    expect(days(onCommit)).toEqual(["2025-03-14"]);
    expect(field()).toHaveFocus();
  });

  it("hands the arrows and Enter to the search results while the field holds text", () => {
    const { onChange, onCommit } = renderPicker("2025-03-10");
    fireEvent.change(field(), { target: { value: "in 2" } });
    expect(screen.queryByRole("grid")).toBeNull();
    expect(field()).toHaveAttribute("aria-controls", "datepicker-search-results");
    expect(field()).toHaveAttribute("aria-autocomplete", "list");
    expect(field()).toHaveAttribute("aria-activedescendant", "search-result-0");

    // The results take the key on the window; the field must not move the grid's selection.
    fireEvent.keyDown(field(), { key: "ArrowDown" });
    expect(field()).toHaveAttribute("aria-activedescendant", "search-result-1");
    expect(onChange).not.toHaveBeenCalled();

    fireEvent.keyDown(field(), { key: "Enter" });
    // "in 2 weeks" from 12 March, committed once, and the grid is back.
    expect(days(onCommit)).toEqual(["2025-03-26"]);
    expect(field()).toHaveValue("");
    expect(field()).toHaveFocus();
    expect(cell("2025-03-26")).toHaveAttribute("aria-selected", "true");
  });

  it("empties the field with Escape or the clear-search button, spaces included", () => {
    renderPicker("2025-03-10");
    fireEvent.change(field(), { target: { value: "   " } });
    expect(screen.getByText("No dates found")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Clear search" }));
    expect(field()).toHaveValue("");
    expect(field()).toHaveFocus();

    fireEvent.change(field(), { target: { value: "fri" } });
    expect(fireEvent.keyDown(field(), { key: "Escape" })).toBe(false);
    expect(field()).toHaveValue("");
    expect(screen.queryByRole("button", { name: "Clear search" })).toBeNull();
    expect(screen.getByRole("grid")).toBeInTheDocument();
  });

  it("clears to nothing and selects today", () => {
    const { onChange, onCommit } = renderPicker("2025-03-10", { showClearButton: true });
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onChange).toHaveBeenCalledWith(null);
    expect(onCommit).toHaveBeenCalledWith(null);
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-03-12");
    expect(field()).toHaveFocus();
  });

  it("shows the month name on first days, and on the selected day shortly after it changes", () => {
    renderPicker("2025-03-10");
    const monthOf = (value: string) => cell(value).querySelector(".dp-cell-month")!;
    expect(monthOf("2025-03-01")).toHaveClass("dp-cell-month--visible");
    expect(monthOf("2025-03-11")).toHaveClass("dp-cell-month--hidden");
    act(() => vi.advanceTimersByTime(20));
    expect(monthOf("2025-03-10")).toHaveClass("dp-cell-month--visible");
    expect(monthOf("2025-03-10")).toHaveTextContent("Mar");

    fireEvent.keyDown(field(), { key: "ArrowRight" });
    expect(monthOf("2025-03-10")).toHaveClass("dp-cell-month--hidden");
    expect(monthOf("2025-03-11")).toHaveClass("dp-cell-month--hidden");
    act(() => vi.advanceTimersByTime(20));
    expect(monthOf("2025-03-11")).toHaveClass("dp-cell-month--visible");
  });

  it("marks the first week of a month", () => {
    renderPicker("2025-03-10");
    expect(cell("2025-03-31").parentElement).toHaveClass("dp-week-row--month-start");
    expect(cell("2025-03-10").parentElement).not.toHaveClass("dp-week-row--month-start");
  });

  it("dims the days and shows the month while the user scrolls, but not for a key move", () => {
    renderPicker("2025-03-10");
    const grid = screen.getByRole("grid");
    const overlay = document.querySelector(".dp-month-overlay")!;
    const dimmed = () => cell("2025-03-10").classList.contains("dp-cell--dimmed");

    // Scroll events while the grid settles after opening are its own.
    fireEvent.scroll(grid);
    expect(dimmed()).toBe(false);
    act(() => vi.advanceTimersByTime(100));

    fireEvent.scroll(grid);
    expect(dimmed()).toBe(true);
    expect(overlay).toHaveClass("dp-month-overlay--visible");
    expect(overlay).toHaveTextContent(/^March$/);
    act(() => vi.advanceTimersByTime(99));
    fireEvent.scroll(grid);
    act(() => vi.advanceTimersByTime(99));
    expect(dimmed()).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(dimmed()).toBe(false);
    expect(overlay).not.toHaveClass("dp-month-overlay--visible");

    fireEvent.keyDown(field(), { key: "PageDown" });
    fireEvent.scroll(grid);
    act(() => vi.advanceTimersByTime(299));
    fireEvent.scroll(grid);
    expect(cell("2025-04-07").classList.contains("dp-cell--dimmed")).toBe(false);
  });
});
