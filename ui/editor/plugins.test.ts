import { Slice } from "@milkdown/kit/prose/model";
import type { EditorView } from "@milkdown/kit/prose/view";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { resetPlatformForTests } from "../shared/platform/os";
import { installFakeIpc, type FakeIpc } from "../test/fake-ipc";
import {
  openEditor,
  placeCursor,
  positionAfter,
  typeText,
  type OpenEditor,
} from "../test/prosemirror";
import { TextSelection } from "@milkdown/kit/prose/state";

let editor: OpenEditor | undefined;
afterEach(async () => {
  await editor?.destroy();
  editor = undefined;
});

describe('"[]" and a space', () => {
  it.each<[string, string, (view: EditorView) => void, string]>([
    ["an empty paragraph", "", () => {}, "bullet_list(list_item(paragraph))"],
    [
      "a paragraph's start, its text going into the item",
      "buy milk",
      (view) => placeCursor(view, 1),
      'bullet_list(list_item(paragraph("buy milk")))',
    ],
    [
      "a paragraph in a list item: nothing special",
      "- item",
      (view) => placeCursor(view, positionAfter(view.state.doc, "item")),
      'bullet_list(list_item(paragraph("item[] ")))',
    ],
    ["a heading: nothing", "# Title", (view) => placeCursor(view, 1), 'heading("[] Title")'],
    ["text before the brackets: nothing", "x", (view) => placeCursor(view, 2), 'paragraph("x[] ")'],
  ])("at %s", async (_where, text, place, expected) => {
    editor = await openEditor(text);
    place(editor.view);
    typeText(editor.view, "[] ");
    expect(editor.view.state.doc.toString()).toBe(`doc(${expected})`);
    const item = editor.view.state.doc.firstChild?.firstChild;
    if (expected.startsWith("bullet_list(list_item(paragraph") && !text.startsWith("- "))
      expect(item?.attrs.checked).toBe(false);
  });

  it("writes an unchecked task, also while it is still empty", async () => {
    editor = await openEditor("");
    typeText(editor.view, "[] ");
    expect(editor.flush()).toBe("- [ ] <br />");
    typeText(editor.view, "call [[Bob]]");
    expect(editor.flush()).toBe("- [ ] call [[Bob]]");
  });
});

/** Offers a paste of plain text to the view, as a paste event would. */
function paste(view: EditorView, text: string): boolean {
  const event = { clipboardData: { getData: () => text } } as unknown as ClipboardEvent;
  return view.someProp("handlePaste", (handle) => handle(view, event, Slice.empty)) ?? false;
}

function select(view: EditorView, word: string): void {
  const end = positionAfter(view.state.doc, word);
  view.dispatch(
    view.state.tr.setSelection(TextSelection.create(view.state.doc, end - word.length, end)),
  );
}

describe("pasting an address", () => {
  it("over selected text links the text", async () => {
    editor = await openEditor("Read the docs today");
    select(editor.view, "docs");
    expect(paste(editor.view, "  https://example.com/docs  ")).toBe(true);
    expect(editor.flush()).toBe("Read the [docs](https://example.com/docs) today");
  });

  it("replaces a link already in the selection", async () => {
    editor = await openEditor("Read [the docs](https://old.example) today");
    select(editor.view, "the docs");
    paste(editor.view, "https://new.example");
    expect(editor.flush()).toBe("Read [the docs](https://new.example) today");
  });

  it.each([
    ["nothing selected", "", "https://example.com"],
    ["an address among other words", "docs", "see https://example.com"],
    ["text that is no web address", "docs", "ftp://example.com"],
  ])("is left to the editor with %s", async (_case, word, text) => {
    editor = await openEditor("Read the docs today");
    if (word) select(editor.view, word);
    else placeCursor(editor.view, 3);
    expect(paste(editor.view, text)).toBe(false);
  });
});

describe("clicking a link", () => {
  let ipc: FakeIpc;
  const click = (view: EditorView, init: MouseEventInit) => {
    const pos = positionAfter(view.state.doc, "do");
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, ...init });
    const handled = view.someProp("handleClick", (handle) => handle(view, pos, event)) ?? false;
    return { handled, prevented: event.defaultPrevented };
  };

  beforeEach(() => {
    resetPlatformForTests();
  });
  afterEach(() => {
    resetPlatformForTests();
  });

  it.each<[string, MouseEventInit, boolean]>([
    ["linux", { ctrlKey: true }, true],
    ["linux", {}, false],
    ["linux", { metaKey: true }, false],
    ["macos", { metaKey: true }, true],
    ["macos", { ctrlKey: true }, false],
  ])("on %s with %o opens it: %s", async (platform, init, opens) => {
    ipc = installFakeIpc("main", platform);
    ipc.on("plugin:opener|open_url", () => null);
    editor = await openEditor("Read the [docs](https://example.com/docs) today");
    const { handled, prevented } = click(editor.view, init);
    expect(handled).toBe(opens);
    expect(prevented).toBe(opens);
    expect(ipc.callsOf("plugin:opener|open_url")).toEqual(
      opens ? [{ url: "https://example.com/docs" }] : [],
    );
  });

  it("with the modifier on plain text opens nothing", async () => {
    ipc = installFakeIpc("main", "linux");
    editor = await openEditor("Read the docs today");
    expect(click(editor.view, { ctrlKey: true }).handled).toBe(false);
    expect(ipc.callsOf("plugin:opener|open_url")).toEqual([]);
  });
});
