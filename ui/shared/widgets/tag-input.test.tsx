import { fireEvent, render, screen } from "@testing-library/react";
import { createRef } from "react";
import { describe, expect, it, vi } from "vitest";
import { TagInput, type Tag } from "./tag-input";

const tags = (...texts: string[]): Tag[] => texts.map((text) => ({ id: text, text }));
const field = () => screen.getByRole("textbox");

function renderInput(current: Tag[], extra: Partial<Parameters<typeof TagInput>[0]> = {}) {
  const onTagsChange = vi.fn();
  const onValidationError = vi.fn();
  const view = render(
    <TagInput
      tags={current}
      onTagsChange={onTagsChange}
      onValidationError={onValidationError}
      {...extra}
    />,
  );
  return { onTagsChange, onValidationError, ...view };
}

const type = (text: string) => {
  fireEvent.change(field(), { target: { value: text } });
  return fireEvent.keyDown(field(), { key: "Enter" });
};

describe("tag input", () => {
  it("adds the trimmed text as a new tag and clears the field", () => {
    const { onTagsChange } = renderInput(tags("node_modules"));
    expect(type("  *.tmp  ")).toBe(false);
    const [next] = onTagsChange.mock.calls[0] as [Tag[]];
    expect(next.map((t) => t.text)).toEqual(["node_modules", "*.tmp"]);
    expect(next[1].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(field()).toHaveValue("");
  });

  it.each([
    ["a duplicate", tags("*.tmp"), "*.tmp", {}, "duplicate"],
    ["a duplicate after trimming", tags("*.tmp"), " *.tmp ", {}, "duplicate"],
    ["a text past the maximum", tags("a", "b"), "c", { maxTags: 2 }, "max-tags"],
  ] as const)("refuses %s, clears the field and says why", (_, current, text, extra, error) => {
    const { onTagsChange, onValidationError } = renderInput([...current], extra);
    type(text);
    expect(onTagsChange).not.toHaveBeenCalled();
    expect(onValidationError).toHaveBeenCalledWith(error);
    expect(field()).toHaveValue("");
  });

  it("takes duplicates when allowed, and tells a different case apart", () => {
    const { onTagsChange } = renderInput(tags("*.tmp"), { allowDuplicates: true });
    type("*.tmp");
    expect((onTagsChange.mock.calls[0][0] as Tag[]).map((t) => t.text)).toEqual(["*.tmp", "*.tmp"]);
    onTagsChange.mockClear();
    type("*.TMP");
    expect(onTagsChange).toHaveBeenCalledTimes(1);
  });

  it("adds nothing for a blank text and lets Enter through", () => {
    const { onTagsChange, onValidationError } = renderInput([]);
    expect(type("   ")).toBe(true);
    expect(onTagsChange).not.toHaveBeenCalled();
    expect(onValidationError).not.toHaveBeenCalled();
  });

  it("removes a tag by its button, or the last one by Backspace in an empty field", () => {
    const onBoxClick = vi.fn();
    const { onTagsChange } = renderInput(tags("a", "b", "c"), { onClick: onBoxClick });
    fireEvent.click(screen.getByRole("button", { name: "Remove b tag" }));
    expect((onTagsChange.mock.calls[0][0] as Tag[]).map((t) => t.id)).toEqual(["a", "c"]);
    expect(onBoxClick).not.toHaveBeenCalled();

    expect(fireEvent.keyDown(field(), { key: "Backspace" })).toBe(false);
    expect((onTagsChange.mock.calls[1][0] as Tag[]).map((t) => t.id)).toEqual(["a", "b"]);

    fireEvent.change(field(), { target: { value: "x" } });
    expect(fireEvent.keyDown(field(), { key: "Backspace" })).toBe(true);
    expect(onTagsChange).toHaveBeenCalledTimes(2);
  });

  it("clears the typed text and leaves the field on Escape", () => {
    renderInput([]);
    field().focus();
    fireEvent.change(field(), { target: { value: "draft" } });
    fireEvent.keyDown(field(), { key: "Escape" });
    expect(field()).toHaveValue("");
    expect(field()).not.toHaveFocus();
  });

  it("shows the placeholder only without tags and focuses the field on a click in the box", () => {
    const ref = createRef<HTMLDivElement>();
    const { rerender } = render(
      <TagInput tags={[]} onTagsChange={() => {}} ref={ref} data-testid="box" />,
    );
    expect(field()).toHaveAttribute("placeholder", "Add a tag...");
    expect(ref.current).toBe(screen.getByTestId("box"));
    fireEvent.click(screen.getByTestId("box"));
    expect(field()).toHaveFocus();
    rerender(<TagInput tags={tags("a")} onTagsChange={() => {}} ref={ref} data-testid="box" />);
    expect(field()).not.toHaveAttribute("placeholder");
  });

  it("changes nothing while disabled", () => {
    const { onTagsChange } = renderInput(tags("a"), { disabled: true });
    expect(screen.queryByRole("button", { name: "Remove a tag" })).toBeNull();
    expect(field()).toBeDisabled();
    fireEvent.keyDown(field(), { key: "Backspace" });
    expect(onTagsChange).not.toHaveBeenCalled();
  });
});
