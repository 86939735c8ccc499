import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { flushBeforeClose } from "../shared/before-close";
import { resetPlatformForTests } from "../shared/platform/os";
import { installFakeIpc } from "../test/fake-ipc";
import { editable, typeAtEnd } from "../test/prosemirror";
import { MarkdownEditor, normaliseBody, type MarkdownEditorHandle } from "./markdown-editor";

type Change = [markdown: string, key: string];

function renderEditor(props: { editorKey: string; defaultValue: string; defaultMode?: "source" }) {
  const onChange = vi.fn<(markdown: string, key: string) => void>();
  // Each change with the base it was sent with.
  const based = vi.fn<(markdown: string, key: string, base?: string) => void>();
  const report = (markdown: string, key: string, base?: string) => {
    based(markdown, key, base);
    onChange(markdown, key);
  };
  const handle: { current: MarkdownEditorHandle | null } = { current: null };
  const view = render(<MarkdownEditor {...props} onChange={report} ref={handle} />);
  const rerender = (next: { editorKey: string; defaultValue: string }) =>
    view.rerender(<MarkdownEditor {...props} {...next} onChange={report} ref={handle} />);
  return { ...view, onChange, based, handle, rerender };
}

beforeEach(() => {
  installFakeIpc("main", "linux");
  resetPlatformForTests();
});
afterEach(() => resetPlatformForTests());

describe("fast typing", () => {
  it("200 characters typed quickly, then a switch: the first document gets them all", async () => {
    const typed = "The quick brown fox [[Jumps]] over #lazy dogs. ".repeat(5).slice(0, 200);
    const { container, onChange, rerender } = renderEditor({
      editorKey: "task-a",
      defaultValue: "Start [[A]]",
    });
    await typeAtEnd(await editable(container), typed);
    rerender({ editorKey: "task-b", defaultValue: "Other [[B]]" });

    const calls = onChange.mock.calls as Change[];
    expect(calls.at(-1)).toEqual(["Start [[A]]" + typed, "task-a"]);
    expect(calls.filter(([, key]) => key === "task-b")).toEqual([]);
    // The next document shows its own text.
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("Other [[B]]"),
    );
  });
});

describe("switching documents and closing", () => {
  it("an edit made just before unmounting reaches the document it was made in", async () => {
    const { container, onChange, unmount } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await typeAtEnd(await editable(container), "yz");
    unmount();
    expect(onChange.mock.calls.at(-1)).toEqual(["xyz", "a"]);
  });

  it("flushes on request", async () => {
    const { container, onChange, handle } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await typeAtEnd(await editable(container), "y");
    act(() => handle.current!.flush());
    expect(onChange.mock.calls).toEqual([["xy", "a"]]);
  });

  it("reports a waiting edit when the page is about to close, and is no longer asked once gone", async () => {
    const { container, onChange, unmount } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await typeAtEnd(await editable(container), "y");
    expect(onChange).not.toHaveBeenCalled();
    act(() => flushBeforeClose());
    expect(onChange.mock.calls).toEqual([["xy", "a"]]);
    unmount();
    act(() => flushBeforeClose());
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("reports nothing when nothing was edited", async () => {
    const text = "Keep [[this]] #as-is\n\n* [ ] exactly\n";
    const { container, onChange, rerender } = renderEditor({ editorKey: "a", defaultValue: text });
    await editable(container);
    await new Promise((resolve) => setTimeout(resolve, 300));
    rerender({ editorKey: "b", defaultValue: "" });
    expect(onChange).not.toHaveBeenCalled();
  });
});

describe("modes", () => {
  it("source edits report on each keystroke and show rendered after switching back", async () => {
    const user = userEvent.setup({ delay: null });
    const { container, onChange } = renderEditor({ editorKey: "a", defaultValue: "one" });
    await editable(container);
    expect(screen.getByRole("button", { name: "Preview mode" })).toHaveAttribute(
      "aria-pressed",
      "true",
    );

    await user.click(screen.getByRole("button", { name: "Source mode" }));
    const area = screen.getByRole("textbox");
    expect(area.tagName).toBe("TEXTAREA");
    expect(area).toHaveValue("one");
    await user.type(area, " **two**");
    expect(onChange).toHaveBeenCalledTimes(" **two**".length);
    expect(onChange.mock.calls.at(-1)).toEqual(["one **two**", "a"]);

    await user.click(screen.getByRole("button", { name: "Preview mode" }));
    const element = await editable(container);
    await waitFor(() => expect(element.querySelector("strong")?.textContent).toBe("two"));
    await user.click(screen.getByRole("button", { name: "Source mode" }));
    expect(screen.getByRole("textbox")).toHaveValue("one **two**");
  });

  it("keeps source mode for the next document, which it shows", async () => {
    const { rerender } = renderEditor({
      editorKey: "a",
      defaultValue: "first",
      defaultMode: "source",
    });
    expect(screen.getByRole("textbox")).toHaveValue("first");
    rerender({ editorKey: "b", defaultValue: "second" });
    expect(screen.getByRole("textbox")).toHaveValue("second");
  });

  it("takes rendered edits into source mode", async () => {
    const user = userEvent.setup({ delay: null });
    const { container, onChange } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await typeAtEnd(await editable(container), "y");
    await user.click(screen.getByRole("button", { name: "Source mode" }));
    expect(screen.getByRole("textbox")).toHaveValue("xy");
    expect(onChange.mock.calls).toEqual([["xy", "a"]]);
  });

  it("without the toggle shows no mode buttons", () => {
    render(<MarkdownEditor editorKey="a" defaultValue="" onChange={() => {}} showToggle={false} />);
    expect(screen.queryByRole("button", { name: "Source mode" })).toBeNull();
  });
});

describe("a new text for the same document", () => {
  it("that the editor wrote itself is an echo and changes nothing", async () => {
    const { container, onChange, rerender } = renderEditor({ editorKey: "a", defaultValue: "x" });
    const element = await editable(container);
    await typeAtEnd(element, "y");
    await waitFor(() => expect(onChange).toHaveBeenCalledWith("xy", "a"));
    rerender({ editorKey: "a", defaultValue: "xy\n" });
    rerender({ editorKey: "a", defaultValue: "x" });
    expect(container.querySelector(".ProseMirror")).toBe(element);
    expect(element.textContent).toBe("xy");
  });

  it("from outside is loaded when no edit is waiting", async () => {
    const { container, rerender } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await editable(container);
    rerender({ editorKey: "a", defaultValue: "changed [[elsewhere]]" });
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("changed [[elsewhere]]"),
    );
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("in source mode: its own echoes leave the typed text, one from outside replaces it", async () => {
    const user = userEvent.setup({ delay: null });
    const { rerender } = renderEditor({ editorKey: "a", defaultValue: "x", defaultMode: "source" });
    const area = screen.getByRole("textbox");
    await user.type(area, "yz");
    rerender({ editorKey: "a", defaultValue: "xy" });
    expect(screen.getByRole("textbox")).toBe(area);
    expect(area).toHaveValue("xyz");
    rerender({ editorKey: "a", defaultValue: "from elsewhere" });
    expect(screen.getByRole("textbox")).toHaveValue("from elsewhere");
    // The same field, still where the user was typing.
    expect(screen.getByRole("textbox")).toBe(area);
    expect(area).toHaveFocus();
    await user.type(screen.getByRole("textbox"), "!");
    expect(screen.getByRole("textbox")).toHaveValue("from elsewhere!");
  });

  it("from outside while an edit waits keeps the user's text and offers the other", async () => {
    const user = userEvent.setup({ delay: null });
    const { container, onChange, rerender } = renderEditor({ editorKey: "a", defaultValue: "x" });
    const element = await editable(container);
    await typeAtEnd(element, "y");
    rerender({ editorKey: "a", defaultValue: "outside" });
    expect(await screen.findByRole("status")).toHaveTextContent("changed outside the editor");
    await waitFor(() => expect(onChange).toHaveBeenCalledWith("xy", "a"));
    expect(element.textContent).toBe("xy");

    await user.click(screen.getByRole("button", { name: "Use outside version" }));
    expect(onChange.mock.calls.at(-1)).toEqual(["outside", "a"]);
    await waitFor(() =>
      expect(container.querySelector(".ProseMirror")?.textContent).toBe("outside"),
    );
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("kept by the user stays dismissed", async () => {
    const user = userEvent.setup({ delay: null });
    const { container, rerender } = renderEditor({ editorKey: "a", defaultValue: "x" });
    await typeAtEnd(await editable(container), "y");
    rerender({ editorKey: "a", defaultValue: "outside" });
    await user.click(await screen.findByRole("button", { name: "Keep mine" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(container.querySelector(".ProseMirror")?.textContent).toBe("xy");
  });
});

describe("the base of each change", () => {
  it("is the text loaded, then each one reported, then an outside text once it is loaded", async () => {
    const user = userEvent.setup({ delay: null });
    const { based, rerender } = renderEditor({
      editorKey: "a",
      defaultValue: "x",
      defaultMode: "source",
    });
    await user.type(screen.getByRole("textbox"), "yz");
    rerender({ editorKey: "a", defaultValue: "from elsewhere" });
    await user.type(screen.getByRole("textbox"), "!");
    rerender({ editorKey: "b", defaultValue: "other" });
    await user.type(screen.getByRole("textbox"), "?");
    expect(based.mock.calls).toEqual([
      ["xy", "a", "x"],
      ["xyz", "a", "xy"],
      ["from elsewhere!", "a", "from elsewhere"],
      ["other?", "b", "other"],
    ]);
  });

  it("in the rendered editor is the text before the pause", async () => {
    const { container, based, handle } = renderEditor({ editorKey: "a", defaultValue: "x" });
    const element = await editable(container);
    await typeAtEnd(element, "yz");
    act(() => handle.current!.flush());
    await typeAtEnd(element, "!");
    act(() => handle.current!.flush());
    expect(based.mock.calls).toEqual([
      ["xyz", "a", "x"],
      ["xyz!", "a", "xyz"],
    ]);
  });
});

describe("a refused write", () => {
  async function refusedInSource() {
    const user = userEvent.setup({ delay: null });
    const editor = renderEditor({ editorKey: "a", defaultValue: "x", defaultMode: "source" });
    const area = screen.getByRole("textbox");
    await user.type(area, "y");
    act(() => editor.handle.current!.refused("a", "theirs"));
    return { ...editor, user, area };
  }

  it.each([
    ["Keep mine", ["xy!", "a", "theirs"], "xy!"],
    ["Use outside version", ["theirs", "a", "theirs"], "theirs"],
  ] as const)(
    "keeps the user's text under the notice until %s writes %j",
    async (choice, sentLast, shown) => {
      const { user, area, based, rerender } = await refusedInSource();
      expect(await screen.findByRole("status")).toHaveTextContent("Your text is kept");
      // Typing goes on from the user's text, still based on the older one.
      await user.type(area, "!");
      expect(based.mock.calls.at(-1)).toEqual(["xy!", "a", "xy"]);
      // The file's text reaching the cache later changes nothing more.
      rerender({ editorKey: "a", defaultValue: "theirs" });
      expect(screen.getByRole("textbox")).toHaveValue("xy!");

      await user.click(screen.getByRole("button", { name: choice }));
      expect(based.mock.calls.at(-1)).toEqual(sentLast);
      expect(screen.getByRole("textbox")).toHaveValue(shown);
      expect(screen.queryByRole("status")).toBeNull();
      await user.type(screen.getByRole("textbox"), "?");
      expect(based.mock.calls.at(-1)).toEqual([shown + "?", "a", shown]);
    },
  );

  it("offers a newer outside text while the notice shows, and never replaces the user's", async () => {
    const { rerender } = await refusedInSource();
    rerender({ editorKey: "a", defaultValue: "theirs, again" });
    expect(screen.getByRole("textbox")).toHaveValue("xy");
    await userEvent
      .setup({ delay: null })
      .click(screen.getByRole("button", { name: "Use outside version" }));
    expect(screen.getByRole("textbox")).toHaveValue("theirs, again");
  });

  it.each([
    ["the file already holds the user's text", "a", "\nxy\n"],
    ["it is another document's", "b", "theirs"],
  ])("shows nothing when %s", async (_, key, text) => {
    const user = userEvent.setup({ delay: null });
    const { based, handle } = renderEditor({
      editorKey: "a",
      defaultValue: "x",
      defaultMode: "source",
    });
    await user.type(screen.getByRole("textbox"), "y");
    act(() => handle.current!.refused(key, text));
    expect(screen.queryByRole("status")).toBeNull();
    await user.type(screen.getByRole("textbox"), "z");
    expect(based.mock.calls.at(-1)).toEqual(["xyz", "a", key === "a" ? text : "xy"]);
  });

  it.each([
    ["Keep mine", "xy!"],
    ["Use outside version", "theirs"],
  ])(
    "in the rendered editor keeps the waiting edit under the notice; %s sends %j last",
    async (choice, chosen) => {
      const user = userEvent.setup({ delay: null });
      const { container, based, handle } = renderEditor({ editorKey: "a", defaultValue: "x" });
      const element = await editable(container);
      await typeAtEnd(element, "y");
      act(() => handle.current!.flush());
      act(() => handle.current!.refused("a", "theirs"));
      await typeAtEnd(element, "!");
      expect(await screen.findByRole("status")).toBeInTheDocument();
      await user.click(screen.getByRole("button", { name: choice }));
      await waitFor(() =>
        expect(container.querySelector(".ProseMirror")?.textContent).toBe(chosen),
      );
      await new Promise((resolve) => setTimeout(resolve, 300));
      expect(based.mock.calls.at(-1)).toEqual([chosen, "a", "theirs"]);
    },
  );
});

describe("leaving a document while its notice is unanswered", () => {
  type Based = [markdown: string, key: string, base?: string];
  // What the file of "a" holds after the writes sent, as the vault takes them: a body goes in
  // only when its base is the file's text (a write without a base always does).
  const fileAfter = (calls: Based[], file: string) =>
    calls
      .filter(([, key]) => key === "a")
      .reduce(
        (held, [text, , base]) =>
          base === undefined || normaliseBody(base) === normaliseBody(held) ? text : held,
        file,
      );

  it.each([
    ["source", "another document opens"],
    ["source", "the editor goes"],
    ["source", "the page is about to close"],
    ["rendered", "another document opens"],
    ["rendered", "the editor goes"],
    ["rendered", "the page is about to close"],
  ] as const)("in %s mode when %s keeps the user's text", async (mode, how) => {
    const user = userEvent.setup({ delay: null });
    const editor = renderEditor({
      editorKey: "a",
      defaultValue: "x",
      ...(mode === "source" ? { defaultMode: "source" as const } : {}),
    });
    const { container, based, handle, rerender, unmount } = editor;
    if (mode === "source") {
      await user.type(screen.getByRole("textbox"), "y");
    } else {
      await typeAtEnd(await editable(container), "y");
      act(() => handle.current!.flush());
    }
    act(() => handle.current!.refused("a", "theirs"));
    // Typed after the refusal: still waiting in the rendered editor.
    if (mode === "source") await user.type(screen.getByRole("textbox"), "!");
    else await typeAtEnd(container.querySelector<HTMLElement>(".ProseMirror")!, "!");
    expect(await screen.findByRole("status")).toBeInTheDocument();
    const beforeLeaving = based.mock.calls.length;
    expect(fileAfter(based.mock.calls, "theirs")).toBe("theirs");

    if (how === "another document opens") rerender({ editorKey: "b", defaultValue: "other" });
    else if (how === "the editor goes") unmount();
    else act(() => flushBeforeClose());

    expect(based.mock.calls.length).toBeGreaterThan(beforeLeaving);
    expect(fileAfter(based.mock.calls, "theirs")).toBe("xy!");
  });

  it("sends nothing more once the user has chosen", async () => {
    const user = userEvent.setup({ delay: null });
    const { based, handle, rerender } = renderEditor({
      editorKey: "a",
      defaultValue: "x",
      defaultMode: "source",
    });
    await user.type(screen.getByRole("textbox"), "y");
    act(() => handle.current!.refused("a", "theirs"));
    await user.click(await screen.findByRole("button", { name: "Use outside version" }));
    const calls = based.mock.calls.length;
    rerender({ editorKey: "b", defaultValue: "other" });
    act(() => flushBeforeClose());
    expect(based.mock.calls.length).toBe(calls);
    expect(fileAfter(based.mock.calls, "theirs")).toBe("theirs");
  });
});

describe("the rendered editor", () => {
  it("marks its element while the primary modifier is held", async () => {
    const { container } = renderEditor({ editorKey: "a", defaultValue: "[link](https://a.b)" });
    await editable(container);
    const outer = container.querySelector(".milkdown-editor")!;
    act(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Control", ctrlKey: true })),
    );
    expect(outer).toHaveClass("cmd-held");
    act(() => window.dispatchEvent(new KeyboardEvent("keyup", { key: "Control" })));
    expect(outer).not.toHaveClass("cmd-held");
    act(() =>
      window.dispatchEvent(new KeyboardEvent("keydown", { key: "Control", ctrlKey: true })),
    );
    act(() => window.dispatchEvent(new Event("blur")));
    expect(outer).not.toHaveClass("cmd-held");
  });

  it("takes a click in the empty space below the text as a click into the text", async () => {
    const { container } = renderEditor({ editorKey: "a", defaultValue: "text" });
    const element = await editable(container);
    await waitFor(() =>
      expect(container.querySelector(".milkdown-editor")?.firstElementChild).not.toBeNull(),
    );
    await userEvent.setup().click(container.querySelector(".milkdown-editor")!.firstElementChild!);
    expect(document.activeElement).toBe(element);
  });

  it("leaves a right-click to the page around it", async () => {
    const { container } = renderEditor({ editorKey: "a", defaultValue: "text" });
    const element = await editable(container);
    const seen = vi.fn((event: Event) => event.defaultPrevented);
    container.addEventListener("contextmenu", seen);
    element
      .querySelector("p")!
      .dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true }));
    expect(seen).toHaveReturnedWith(false);
  });
});
