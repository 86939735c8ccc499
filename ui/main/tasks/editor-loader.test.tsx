import { render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { MarkdownEditorLoader, MilkdownPreviewLoader } from "./editor-loader";

// Both chunks fail as a broken download or a rendering error would.
vi.mock("../../editor/markdown-editor", () => ({
  MarkdownEditor: () => {
    throw new Error("broken chunk");
  },
}));
vi.mock("../../editor/milkdown", () => ({
  MilkdownPreview: () => {
    throw new Error("broken chunk");
  },
}));

describe("editor loaders", () => {
  it("show grey bars while loading, then the failure text", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = render(
      <MarkdownEditorLoader editorKey="a" defaultValue="" onChange={() => {}} />,
    );
    expect(container.querySelectorAll('[data-slot="skeleton"]')).toHaveLength(3);
    expect(
      await screen.findByText("Unable to load editor. Try refreshing the page."),
    ).toBeInTheDocument();
  });

  it("show the preview's failure text in its place", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = render(<MilkdownPreviewLoader content="x" />);
    expect(container.querySelectorAll('[data-slot="skeleton"]')).toHaveLength(2);
    expect(await screen.findByText("Unable to load preview.")).toBeInTheDocument();
  });
});
