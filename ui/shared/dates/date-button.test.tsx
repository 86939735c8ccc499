import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { DateButton } from "./date-button";
import { DatePickerPopover } from "./date-picker-popover";

const field = () => screen.getByRole("textbox", { name: /^Search for a date/ });

function renderButton(value: string | null) {
  const onChange = vi.fn();
  render(<DateButton value={value} onChange={onChange} tooltip="Due" variant="due" />);
  return onChange;
}

async function open(name: string | RegExp) {
  fireEvent.click(screen.getByRole("button", { name }));
  await waitFor(() => expect(field()).toHaveFocus());
}

describe("date button", () => {
  // The pop-up's code loads on first use; fetched here, its first opening does not race the
  // test runner compiling it (which can outlast waitFor's second on a busy machine).
  beforeAll(async () => {
    await DatePickerPopover.preload();
  });
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 2, 12, 23, 30));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("shows the value in short form, or the date's name without one", () => {
    renderButton("2025-03-10");
    expect(screen.getByRole("button", { name: "10 Mar" })).toHaveAttribute("title", "Due");
    renderButton("2024-12-31");
    expect(screen.getByRole("button", { name: "31 Dec 24" })).toBeInTheDocument();
    renderButton(null);
    expect(screen.getByRole("button", { name: "Due" })).toBeInTheDocument();
  });

  // The committed day must come back as the same text in every time zone.
  it("opens on the value's local day and gives the same text back on Enter", async () => {
    const onChange = renderButton("2025-03-10");
    await open("10 Mar");
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-03-10");
    expect(field()).toHaveAttribute("placeholder", "Due");
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onChange.mock.calls).toEqual([["2025-03-10"]]);
    await waitFor(() => expect(screen.queryByRole("textbox")).toBeNull());
  });

  it("commits a moved selection only on Enter, as its local calendar day", async () => {
    const onChange = renderButton("2025-01-31");
    await open("31 Jan");
    fireEvent.keyDown(field(), { key: "PageDown" });
    fireEvent.keyDown(field(), { key: "ArrowLeft" });
    expect(onChange).not.toHaveBeenCalled();
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onChange.mock.calls).toEqual([["2025-02-27"]]);
  });

  it("clears to null, and offers Clear only with a value", async () => {
    const onChange = renderButton("2025-03-10");
    await open("10 Mar");
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect(onChange.mock.calls).toEqual([[null]]);
    await waitFor(() => expect(screen.queryByRole("textbox")).toBeNull());

    renderButton(null);
    await open("Due");
    expect(screen.queryByRole("button", { name: "Clear" })).toBeNull();
    expect(field()).toHaveAttribute("aria-activedescendant", "date-2025-03-12");
  });

  it.each([
    ["an empty field", ""],
    ["text in the field", "tomorrow"],
  ])("closes on Escape with %s and changes nothing", async (_, text) => {
    const onChange = renderButton("2025-03-10");
    await open("10 Mar");
    if (text) fireEvent.change(field(), { target: { value: text } });
    fireEvent.keyDown(field(), { key: "Escape" });
    await waitFor(() => expect(screen.queryByRole("textbox")).toBeNull());
    expect(onChange).not.toHaveBeenCalled();
  });

  it("lets the caller hold the pop-up open and closed", async () => {
    const onOpenChange = vi.fn();
    const onChange = vi.fn();
    const { rerender } = render(
      <DateButton
        value={null}
        onChange={onChange}
        tooltip="Scheduled"
        variant="scheduled"
        open={false}
        onOpenChange={onOpenChange}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "Scheduled" }));
    expect(onOpenChange).toHaveBeenLastCalledWith(true);
    expect(screen.queryByRole("textbox")).toBeNull();

    rerender(
      <DateButton
        value={null}
        onChange={onChange}
        tooltip="Scheduled"
        variant="scheduled"
        open
        onOpenChange={onOpenChange}
      />,
    );
    await waitFor(() => expect(field()).toHaveFocus());
    fireEvent.keyDown(field(), { key: "ArrowRight" });
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(onChange.mock.calls).toEqual([["2025-03-13"]]);
    expect(onOpenChange).toHaveBeenLastCalledWith(false);
  });
});
