import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { CollapsibleNotes, notesExcerpt } from "./collapsible-notes";

describe("notes excerpt", () => {
  it.each([
    ["# Title\n\nFirst line\n\n## Part\nSecond line\nThird line", "First line Second line"],
    ["  indented  \n\n\nonly", "indented only"],
    ["# Only\n\n## Headings\n\n", ""],
    ["#tag line counts as a heading-like start", ""],
  ])("of %j is %j", (notes, excerpt) => {
    expect(notesExcerpt(notes)).toBe(excerpt);
  });
});

describe("CollapsibleNotes", () => {
  it.each(["", "  \n\t\n "])("renders nothing for %j", (notes) => {
    const { container } = render(<CollapsibleNotes notes={notes} />);
    expect(container).toBeEmptyDOMElement();
  });

  it("folds and unfolds, with an excerpt while folded and the notes rendered", async () => {
    const user = userEvent.setup();
    const { container } = render(
      <CollapsibleNotes notes={"# Goal\n\nShip **the** thing\nwith [[Alpha]]"} />,
    );
    const header = screen.getByRole("button", { name: "About this project" });
    expect(header).toHaveAttribute("aria-expanded", "false");
    expect(screen.getByText("Ship **the** thing with [[Alpha]]")).toBeInTheDocument();
    // Built while folded, so that unfolding shows it at once.
    await waitFor(() => expect(container.querySelector(".milkdown-preview strong")).not.toBeNull());
    expect(container.querySelector(".milkdown-preview [contenteditable]")).toHaveAttribute(
      "contenteditable",
      "false",
    );

    await user.click(header);
    expect(header).toHaveAttribute("aria-expanded", "true");
    expect(screen.queryByText("Ship **the** thing with [[Alpha]]")).toBeNull();
    await user.click(header);
    expect(header).toHaveAttribute("aria-expanded", "false");
  });

  it("shows a given title, and no excerpt for notes of headings only", () => {
    render(<CollapsibleNotes notes={"# One\n\n## Two"} title="About this area" />);
    const header = screen.getByRole("button", { name: "About this area" });
    expect(header).toHaveAttribute("aria-expanded", "false");
    expect(document.querySelector('[data-slot="notes-excerpt"]')).toBeNull();
  });

  it("rebuilds the rendering when the notes change", async () => {
    const { container, rerender } = render(<CollapsibleNotes notes="first" defaultExpanded />);
    await waitFor(() => expect(container.querySelector(".ProseMirror")?.textContent).toBe("first"));
    rerender(<CollapsibleNotes notes="second" defaultExpanded />);
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("second"),
    );
  });

  it("keeps a click on a link from taking the window away", async () => {
    const { container } = render(
      <CollapsibleNotes notes="[site](https://example.com)" defaultExpanded />,
    );
    const link = await waitFor(() => {
      const found = container.querySelector("a");
      if (!found) throw new Error("not rendered yet");
      return found;
    });
    const click = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(click);
    expect(click.defaultPrevented).toBe(true);
  });
});
