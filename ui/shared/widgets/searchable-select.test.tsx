import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SearchableSelect, type SearchableSelectOption } from "./searchable-select";

const options: SearchableSelectOption[] = [
  { value: "p1", label: "Garden" },
  { value: "p2", label: "Kitchen" },
  { value: "p3", label: "Garden" },
  { value: "p4", label: "Taxes" },
];

function renderSelect(value: string | null, displayValue?: string) {
  const onChange = vi.fn();
  render(
    <SearchableSelect
      value={value}
      displayValue={displayValue}
      options={options}
      placeholder="Project"
      emptyText="No projects found"
      onChange={onChange}
    />,
  );
  return onChange;
}

async function open() {
  fireEvent.click(screen.getByRole("combobox"));
  return waitFor(() => screen.getByPlaceholderText("Search..."));
}

const entries = () => screen.getAllByRole("option").map((o) => o.textContent);

describe("searchable select", () => {
  it("shows the placeholder or the chosen entity and reports whether it is open", async () => {
    renderSelect(null);
    const button = screen.getByRole("combobox");
    expect(button).toHaveTextContent("Project");
    expect(button).toHaveAttribute("aria-expanded", "false");
    await open();
    expect(button).toHaveAttribute("aria-expanded", "true");
    // Nothing chosen: no clear entry.
    expect(entries()).toEqual(["Garden", "Kitchen", "Garden", "Taxes"]);
  });

  it("offers Clear selection first while a value is chosen and reports null for it", async () => {
    const onChange = renderSelect("p2", "Kitchen");
    expect(screen.getByRole("combobox")).toHaveTextContent("Kitchen");
    await open();
    expect(entries()).toEqual(["Clear selection", "Garden", "Kitchen", "Garden", "Taxes"]);
    const checked = screen
      .getAllByRole("option")
      .filter((o) => o.querySelector("svg.lucide-check"));
    expect(checked.map((o) => o.textContent)).toEqual(["Kitchen"]);
    fireEvent.click(screen.getByRole("option", { name: "Clear selection" }));
    expect(onChange).toHaveBeenCalledWith(null);
    await waitFor(() => expect(screen.queryByPlaceholderText("Search...")).toBeNull());
  });

  it.each([
    ["the first", 0],
    ["the second", 1],
  ])("reports the first option's value when %s of two equal labels is chosen", async (_, n) => {
    const onChange = renderSelect(null);
    await open();
    fireEvent.click(screen.getAllByRole("option", { name: "Garden" })[n]);
    expect(onChange.mock.calls).toEqual([["p1"]]);
  });

  it("filters by label, chooses with Enter and shows the empty text when nothing matches", async () => {
    const onChange = renderSelect(null);
    const search = await open();
    fireEvent.change(search, { target: { value: "tax" } });
    await waitFor(() => expect(entries()).toEqual(["Taxes"]));
    fireEvent.keyDown(search, { key: "Enter" });
    expect(onChange.mock.calls).toEqual([["p4"]]);

    await open();
    fireEvent.change(screen.getByPlaceholderText("Search..."), { target: { value: "zzz" } });
    await waitFor(() => expect(screen.getByText("No projects found")).toBeInTheDocument());
    expect(screen.queryAllByRole("option")).toEqual([]);
  });
});
