/** Helpers for tests that drive a ProseMirror view the way typing and editing would. */
import { editorViewCtx } from "@milkdown/kit/core";
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { TextSelection } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { MarkdownCodec } from "../editor/markdown-codec";
import { codecOf, createMarkdownEditor } from "../editor/milkdown-setup";

/** The document position right after the first occurrence of `needle` in one text node. */
export function positionAfter(doc: ProseNode, needle: string): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found >= 0) return false;
    if (node.isText && node.text!.includes(needle)) {
      found = pos + node.text!.indexOf(needle) + needle.length;
      return false;
    }
    return true;
  });
  if (found < 0) throw new Error(`"${needle}" is not in the document`);
  return found;
}

/** Puts the cursor at `pos`. */
export function placeCursor(view: EditorView, pos: number): void {
  view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, pos)));
}

/**
 * Types `text` at the cursor one character at a time, offering each to the input rules first,
 * as the view does for typed text.
 */
export function typeText(view: EditorView, text: string): void {
  for (const character of text) {
    const { from, to } = view.state.selection;
    const handled = view.someProp("handleTextInput", (handle) =>
      handle(view, from, to, character, () => view.state.tr.insertText(character, from, to)),
    );
    if (!handled) view.dispatch(view.state.tr.insertText(character, from, to));
  }
}

/** Types `text` right after the first `needle` of the document. */
export function typeAfter(view: EditorView, needle: string, text: string): void {
  placeCursor(view, positionAfter(view.state.doc, needle));
  typeText(view, text);
}

/** A rendered editor outside React, as the editor component builds it. */
export interface OpenEditor {
  view: EditorView;
  codec: MarkdownCodec;
  reports: string[];
  /** Reports a waiting edit now and gives the last reported text. */
  flush(): string | undefined;
  destroy(): Promise<unknown>;
}

export async function openEditor(text: string): Promise<OpenEditor> {
  const root = document.createElement("div");
  document.body.append(root);
  const reports: string[] = [];
  const { reporter, ready } = createMarkdownEditor(root, text, (markdown) =>
    reports.push(markdown),
  );
  const editor = await ready;
  const view = editor.action((ctx) => ctx.get(editorViewCtx));
  const codec = editor.action(codecOf);
  return {
    view,
    codec,
    reports,
    flush: () => {
      reporter.flush();
      return reports.at(-1);
    },
    destroy: async () => {
      await editor.destroy();
      root.remove();
    },
  };
}

/** The library's Markdown of a whole document: what a text means, for comparing meanings. */
export function meaning(codec: MarkdownCodec, doc: ProseNode): string {
  const nodes: ProseNode[] = [];
  doc.forEach((node) => {
    if (!(node.type.name === "paragraph" && node.content.size === 0)) nodes.push(node);
  });
  return codec.serialize(nodes);
}

/** Presses a key (with modifiers such as `{ shiftKey: true }`) as the view's key handlers see it. */
export function pressKey(view: EditorView, key: string, init: KeyboardEventInit = {}): boolean {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...init });
  return view.someProp("handleKeyDown", (handle) => handle(view, event)) ?? false;
}

/** The rendered editor's editable element, once the editor has been built. */
export async function editable(container: HTMLElement): Promise<HTMLElement> {
  return waitFor(() => {
    const element = container.querySelector<HTMLElement>(".ProseMirror");
    if (!element) throw new Error("The editor is not built yet");
    return element;
  });
}

/** Types at the end of the rendered editor's text, as the user does (through the page's events). */
export async function typeAtEnd(element: HTMLElement, text: string) {
  const user = userEvent.setup({ delay: null });
  await user.click(element);
  const last = element.querySelector("p:last-of-type") ?? element;
  const range = document.createRange();
  range.selectNodeContents(last);
  range.collapse(false);
  const selection = window.getSelection()!;
  selection.removeAllRanges();
  selection.addRange(range);
  document.dispatchEvent(new Event("selectionchange"));
  await user.keyboard(text.replace(/[[{]/g, (c) => c + c));
}
