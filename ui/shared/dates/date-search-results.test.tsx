import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DateSearchResults } from "./date-search-results";
import { toDateValue } from "./dates";

describe("date search results", () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 12, 10, 0));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("says so when nothing is found", () => {
    render(<DateSearchResults query="   " onDateSelect={() => {}} />);
    expect(screen.getByText("No dates found")).toBeInTheDocument();
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("labels options with the full date and shows near days as a short date", () => {
    render(<DateSearchResults query="tom" onDateSelect={() => {}} />);
    const option = screen.getByRole("option", { name: "Tomorrow, Thursday, March 13, 2025" });
    expect(option).toHaveAttribute("id", "search-result-0");
    expect(option).toHaveTextContent("13 Mar");
    render(<DateSearchResults query="3w" onDateSelect={() => {}} />);
    expect(screen.getByRole("option", { name: /^Wed 2 Apr/ })).toHaveTextContent("in 21 days");
  });

  it("moves the highlight with the arrow keys without wrapping and chooses with Enter", () => {
    const onDateSelect = vi.fn();
    const onSelectionChange = vi.fn();
    const { rerender } = render(
      <DateSearchResults
        query="in 2"
        onDateSelect={onDateSelect}
        onSelectionChange={onSelectionChange}
      />,
    );
    const options = () => screen.getAllByRole("option").map((o) => o.getAttribute("aria-selected"));
    fireEvent.keyDown(window, { key: "ArrowUp" });
    expect(options()).toEqual(["true", "false", "false"]);
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    fireEvent.keyDown(window, { key: "ArrowDown" });
    expect(options()).toEqual(["false", "false", "true"]);
    expect(onSelectionChange).toHaveBeenLastCalledWith(2);
    fireEvent.keyDown(window, { key: "Enter" });
    expect(toDateValue(onDateSelect.mock.calls[0][0])).toBe("2025-05-12");

    // A new text starts at the first suggestion again.
    rerender(
      <DateSearchResults
        query="in 3"
        onDateSelect={onDateSelect}
        onSelectionChange={onSelectionChange}
      />,
    );
    expect(options()[0]).toBe("true");
    expect(onSelectionChange).toHaveBeenLastCalledWith(0);
  });

  it("chooses a suggestion by click", () => {
    const onDateSelect = vi.fn();
    render(<DateSearchResults query="fri" onDateSelect={onDateSelect} />);
    fireEvent.click(screen.getByRole("option"));
    expect(toDateValue(onDateSelect.mock.calls[0][0])).toBe("2025-03-14");
  });
});
