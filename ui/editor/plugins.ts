/**
 * The editor's own plug-ins: "[]" and a space start a task list, and links get two shortcuts
 * (pasting an address over selected text links it; a click with the primary modifier opens it).
 */
import { InputRule } from "@milkdown/kit/prose/inputrules";
import type { Mark } from "@milkdown/kit/prose/model";
import { Plugin, PluginKey } from "@milkdown/kit/prose/state";
import type { EditorView } from "@milkdown/kit/prose/view";
import { $inputRule, $prose } from "@milkdown/kit/utils";
import { logger } from "../shared/logger";
import { openUrl } from "../shared/platform/opener";
import { getPlatform } from "../shared/platform/os";

/** Whether the platform's primary modifier (Command on macOS, Control elsewhere) is held. */
export function primaryModifierHeld(event: KeyboardEvent | MouseEvent): boolean {
  return getPlatform() === "macos" ? event.metaKey : event.ctrlKey;
}

/**
 * "[]" then a white-space character at the very start of a paragraph turns the paragraph into a
 * bullet list holding one unchecked task item with the rest of the paragraph. Not in headings
 * or code, and not in a paragraph that already stands in a list item.
 */
export const taskListInputRule = $inputRule(
  () =>
    new InputRule(/^\[\]\s$/, (state, _match, start, end) => {
      const { bullet_list: bulletList, list_item: listItem, paragraph } = state.schema.nodes;
      if (!bulletList || !listItem || !paragraph) return null;
      const $start = state.doc.resolve(start);
      if ($start.parent.type !== paragraph) return null;
      if ($start.depth > 1 && $start.node($start.depth - 1).type === listItem) return null;

      // The typed white space is not in the document yet; only "[]" goes.
      const tr = state.tr.delete(start, end);
      const range = tr.doc.resolve(tr.mapping.map(start)).blockRange();
      if (!range) return null;
      const item = listItem.spec.attrs?.checked ? { checked: false } : null;
      tr.wrap(range, [
        { type: bulletList, attrs: null },
        { type: listItem, attrs: item },
      ]);
      return tr;
    }),
);

/** A single web address: http or https, no white space. */
export function isWebAddress(text: string): boolean {
  return /^https?:\/\/\S+$/.test(text);
}

const linkEnhancementsKey = new PluginKey("link-enhancements");

export const linkEnhancements = $prose(
  () =>
    new Plugin({
      key: linkEnhancementsKey,
      props: {
        handlePaste(view, event) {
          const link = view.state.schema.marks.link;
          const { from, to, empty } = view.state.selection;
          const address = event.clipboardData?.getData("text/plain").trim() ?? "";
          if (!link || empty || !isWebAddress(address)) return false;
          view.dispatch(
            view.state.tr
              .removeMark(from, to, link)
              .addMark(from, to, link.create({ href: address }))
              .scrollIntoView(),
          );
          return true;
        },
        handleClick(view, pos, event) {
          if (!primaryModifierHeld(event)) return false;
          const href = linkAt(view, pos, event);
          if (!href) return false;
          event.preventDefault();
          openUrl(href).catch((error: unknown) => logger.warn("Opening a link failed", error));
          return true;
        },
      },
    }),
);

/** The address of the link under a click: the link element hit, else the text at the position. */
function linkAt(view: EditorView, pos: number, event: MouseEvent): string | undefined {
  const link = view.state.schema.marks.link;
  if (!link) return undefined;
  const hrefOf = (marks: readonly Mark[] | undefined) => {
    const href: unknown = marks && link.isInSet(marks)?.attrs.href;
    return typeof href === "string" && href !== "" ? href : undefined;
  };
  const target = event.target instanceof Element ? event.target.closest("a") : null;
  if (target && view.dom.contains(target)) {
    const at = view.posAtDOM(target, 0);
    const found = hrefOf(view.state.doc.nodeAt(at)?.marks);
    if (found) return found;
  }
  const $pos = view.state.doc.resolve(pos);
  return hrefOf($pos.nodeAfter?.marks) ?? hrefOf($pos.nodeBefore?.marks);
}
