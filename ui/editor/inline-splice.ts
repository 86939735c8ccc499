/**
 * Where the characters of a text block stand in the Markdown it was read from, and which part
 * of one text block an edit changed. With both, an edit inside a line replaces only the source
 * of the characters it changed: the escapes, autolink forms, closing sequences and markers the
 * user wrote around them stay as they were.
 *
 * A text block's source map is made by walking its syntax-tree leaves and the block's inline
 * content side by side; whenever the two do not tell the same characters, there is no map and
 * the caller writes the line another way.
 */
import type { Mark, Node as ProseNode } from "@milkdown/kit/prose/model";
import type { MarkdownNode } from "@milkdown/kit/transformer";
import { decodeString } from "micromark-util-decode-string";

/** What kind of source a unit of a text block comes from: it decides how new text is written. */
export type UnitKind = "text" | "code" | "block-code" | "atom";

/** One position of a text block's inline content (a character or an inline node). */
export interface SourceUnit {
  /** Where its source starts and ends in the note. */
  start: number;
  end: number;
  kind: UnitKind;
  marks: readonly Mark[];
  /** The syntax-tree nodes it stands in (links, emphasis), outermost first. */
  parents: readonly MarkdownNode[];
}

/** The text blocks of a syntax-tree block, in document order, as the editor makes text blocks. */
export function syntaxTextblocks(node: MarkdownNode): MarkdownNode[] {
  const found: MarkdownNode[] = [];
  const visit = (current: MarkdownNode) => {
    if (TEXTBLOCK_TYPES.has(current.type)) {
      found.push(current);
      return;
    }
    current.children?.forEach(visit);
  };
  visit(node);
  return found;
}

const TEXTBLOCK_TYPES = new Set(["paragraph", "heading", "tableCell", "code"]);

/**
 * The text blocks of a document node, in document order, with their positions inside it (the
 * node itself, when it is one, at -1).
 */
export function proseTextblocks(node: ProseNode): { node: ProseNode; pos: number }[] {
  if (node.isTextblock) return [{ node, pos: -1 }];
  const found: { node: ProseNode; pos: number }[] = [];
  node.descendants((child, pos) => {
    if (child.isTextblock) {
      found.push({ node: child, pos });
      return false;
    }
    return true;
  });
  return found;
}

/**
 * The source of each position of `block`'s inline content, read from `syntax` (the text block's
 * syntax-tree node) in `text`; undefined when the two do not agree character for character.
 */
export function sourceUnits(
  block: ProseNode,
  syntax: MarkdownNode,
  text: string,
): SourceUnit[] | undefined {
  const shown: { char: string | undefined; marks: readonly Mark[] }[] = [];
  block.forEach((child) => {
    if (child.isText) for (const char of child.text!) shown.push({ char, marks: child.marks });
    else shown.push({ char: undefined, marks: child.marks });
  });

  const units: SourceUnit[] = [];
  const leaves: { leaf: MarkdownNode; parents: MarkdownNode[] }[] = [];
  const collect = (node: MarkdownNode, parents: MarkdownNode[]) => {
    if (!node.children) leaves.push({ leaf: node, parents });
    else node.children.forEach((child) => collect(child, [...parents, node]));
  };
  if (syntax.type === "code") leaves.push({ leaf: syntax, parents: [] });
  else syntax.children?.forEach((child) => collect(child, []));

  for (const { leaf, parents } of leaves) {
    const start = leaf.position?.start.offset;
    const end = leaf.position?.end.offset;
    if (start === undefined || end === undefined) return undefined;
    const value = typeof leaf.value === "string" ? leaf.value : undefined;
    const textual = leaf.type === "text" || leaf.type === "inlineCode" || leaf.type === "code";
    if (!textual || value === undefined) {
      const unit = shown[units.length];
      if (!unit || unit.char !== undefined) return undefined;
      units.push({ start, end, kind: "atom", marks: unit.marks, parents });
      continue;
    }
    const spans =
      leaf.type === "text"
        ? textSpans(text, start, end, value)
        : leaf.type === "inlineCode"
          ? inlineCodeSpans(text, start, end, value)
          : blockCodeSpans(text, start, end, value);
    if (!spans) return undefined;
    const kind: UnitKind =
      leaf.type === "text" ? "text" : leaf.type === "inlineCode" ? "code" : "block-code";
    for (let i = 0; i < value.length; i++) {
      const unit = shown[units.length];
      if (!unit || unit.char !== value[i]) return undefined;
      units.push({ start: spans[i][0], end: spans[i][1], kind, marks: unit.marks, parents });
    }
  }
  return units.length === shown.length ? units : undefined;
}

const ASCII_PUNCTUATION = /^[!-/:-@[-`{-~]$/;
const CHARACTER_REFERENCE = /^&(?:#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{0,31});/;
/** A line ending inside a paragraph and what continues the line: indentation and quote markers. */
const CONTINUATION = /^[ \t]*\r?\n(?:[ \t]*>)*[ \t]*/;

/** The source span of each character of a text leaf: escapes, references and line joins. */
function textSpans(
  text: string,
  start: number,
  end: number,
  value: string,
): [number, number][] | undefined {
  const spans: [number, number][] = [];
  let at = start;
  while (spans.length < value.length) {
    const wanted = value[spans.length];
    const rest = text.slice(at, Math.min(end, at + 40));
    if (rest[0] === "\\" && ASCII_PUNCTUATION.test(rest[1] ?? "") && rest[1] === wanted) {
      spans.push([at, at + 2]);
      at += 2;
      continue;
    }
    const reference = CHARACTER_REFERENCE.exec(rest)?.[0];
    if (reference) {
      const decoded = decodeString(reference);
      if (decoded !== reference && value.startsWith(decoded, spans.length)) {
        for (let i = 0; i < decoded.length; i++) spans.push([at, at + reference.length]);
        at += reference.length;
        continue;
      }
    }
    if (wanted === "\n") {
      const join = CONTINUATION.exec(rest)?.[0];
      if (!join) return undefined;
      spans.push([at, at + join.length]);
      at += join.length;
      continue;
    }
    if (rest[0] !== wanted) return undefined;
    spans.push([at, at + 1]);
    at += 1;
  }
  return at === end ? spans : undefined;
}

/** A code span's characters stand as they are between its backtick runs (one line only). */
function inlineCodeSpans(
  text: string,
  start: number,
  end: number,
  value: string,
): [number, number][] | undefined {
  const source = text.slice(start, end);
  const fence = /^`+/.exec(source)?.[0].length ?? 0;
  for (const pad of [0, 1]) {
    const at = fence + pad;
    if (source.slice(at, at + value.length) === value && source.length - at - value.length >= fence)
      return [...value].map((_, i) => [start + at + i, start + at + i + 1]);
  }
  return undefined;
}

/**
 * A code block's characters: its lines as they are, each after the indentation or quote markers
 * of its container (no wider than where the fence starts) or, for indented code, after the
 * indentation the first line shows.
 */
function blockCodeSpans(
  text: string,
  start: number,
  end: number,
  value: string,
): [number, number][] | undefined {
  const spans: [number, number][] = [];
  let at: number;
  let skipPrefix: () => void;
  if (/[`~]/.test(text[start] ?? "")) {
    const lineStart = text.lastIndexOf("\n", start - 1) + 1;
    const indent = start - lineStart;
    const firstBreak = text.indexOf("\n", start);
    if (firstBreak < 0 || firstBreak >= end) return value === "" ? [] : undefined;
    at = firstBreak + 1;
    skipPrefix = () => {
      for (let skipped = 0; skipped < indent; skipped++) {
        if (!/[ \t>]/.test(text[at] ?? "") || text[at] === value[spans.length]) return;
        at++;
      }
    };
  } else {
    const indent = /^ */.exec(text.slice(start, end))![0].length - /^ */.exec(value)![0].length;
    if (indent < 4) return undefined;
    at = start;
    skipPrefix = () => {
      for (let skipped = 0; skipped < indent && text[at] === " "; skipped++) at++;
    };
  }
  skipPrefix();
  while (spans.length < value.length) {
    const wanted = value[spans.length];
    if (wanted === "\n") {
      const width = text.startsWith("\r\n", at) ? 2 : text[at] === "\n" ? 1 : 0;
      if (width === 0) return undefined;
      spans.push([at, at + width]);
      at += width;
      skipPrefix();
      continue;
    }
    if (text[at] !== wanted || at >= end) return undefined;
    spans.push([at, at + 1]);
    at++;
  }
  return spans;
}

/** An edit that stays inside one text block: the block, and the changed ranges before and after. */
export interface TextblockEdit {
  /** Which text block of the node, counted in document order. */
  index: number;
  before: ProseNode;
  after: ProseNode;
  /** Inline offsets: [from, toBefore) of the old block became [from, toAfter) of the new one. */
  from: number;
  toBefore: number;
  toAfter: number;
}

/**
 * The edit that made `after` from `before`, when it changed the inline content of one text
 * block only (attributes the editor keeps by itself, such as heading ids, are not a change).
 */
export function textblockEdit(
  before: ProseNode,
  after: ProseNode,
  sameAttrs: (a: ProseNode, b: ProseNode) => boolean,
): TextblockEdit | undefined {
  if (!sameMarkup(before, after, sameAttrs)) return undefined;
  const start = diffStart(before, after, 0, sameAttrs);
  if (start === undefined) return undefined;
  const end = diffEnd(before, after, before.content.size, after.content.size, sameAttrs);
  if (!end) return undefined;
  let { a: endBefore, b: endAfter } = end;
  const overlap = start - Math.min(endBefore, endAfter);
  if (overlap > 0) {
    endBefore += overlap;
    endAfter += overlap;
  }
  const $from = before.resolve(start);
  const $toBefore = before.resolve(endBefore);
  const $fromAfter = after.resolve(start);
  const $toAfter = after.resolve(endAfter);
  if (!$from.parent.isTextblock || !$from.sameParent($toBefore)) return undefined;
  if (!$fromAfter.parent.isTextblock || !$fromAfter.sameParent($toAfter)) return undefined;
  if ($from.start() !== $fromAfter.start()) return undefined;
  const blockStart = $from.start();
  const textblocks = proseTextblocks(before);
  const index = textblocks.findIndex((entry) => entry.pos + 1 === blockStart);
  if (index < 0) return undefined;
  const edit = {
    index,
    before: $from.parent,
    after: $fromAfter.parent,
    from: start - blockStart,
    toBefore: endBefore - blockStart,
    toAfter: endAfter - blockStart,
  };
  return snapToCodePoints(edit);
}

function sameMarkup(
  a: ProseNode,
  b: ProseNode,
  sameAttrs: (a: ProseNode, b: ProseNode) => boolean,
): boolean {
  if (a.type !== b.type || !sameAttrs(a, b) || a.marks.length !== b.marks.length) return false;
  return a.marks.every((mark, i) => mark.eq(b.marks[i]));
}

/** The first position where the contents of `a` and `b` differ (offset by `pos`). */
function diffStart(
  a: ProseNode,
  b: ProseNode,
  pos: number,
  sameAttrs: (a: ProseNode, b: ProseNode) => boolean,
): number | undefined {
  for (let i = 0; ; i++) {
    if (i === a.childCount || i === b.childCount)
      return a.childCount === b.childCount ? undefined : pos;
    const childA = a.child(i);
    const childB = b.child(i);
    if (childA === childB) {
      pos += childA.nodeSize;
      continue;
    }
    if (!sameMarkup(childA, childB, sameAttrs)) return pos;
    if (childA.isText && childA.text !== childB.text) {
      const textA = childA.text!;
      const textB = childB.text!;
      for (let j = 0; textA[j] === textB[j]; j++) pos++;
      return pos;
    }
    if (childA.content.size || childB.content.size) {
      const inner = diffStart(childA, childB, pos + 1, sameAttrs);
      if (inner !== undefined) return inner;
    }
    pos += childA.nodeSize;
  }
}

/** The last positions (in `a` and in `b`) after which their contents are the same. */
function diffEnd(
  a: ProseNode,
  b: ProseNode,
  posA: number,
  posB: number,
  sameAttrs: (a: ProseNode, b: ProseNode) => boolean,
): { a: number; b: number } | undefined {
  for (let iA = a.childCount, iB = b.childCount; ;) {
    if (iA === 0 || iB === 0) return iA === iB ? undefined : { a: posA, b: posB };
    const childA = a.child(--iA);
    const childB = b.child(--iB);
    const size = childA.nodeSize;
    if (childA === childB) {
      posA -= size;
      posB -= size;
      continue;
    }
    if (!sameMarkup(childA, childB, sameAttrs)) return { a: posA, b: posB };
    if (childA.isText && childA.text !== childB.text) {
      const textA = childA.text!;
      const textB = childB.text!;
      let same = 0;
      const least = Math.min(textA.length, textB.length);
      while (same < least && textA[textA.length - same - 1] === textB[textB.length - same - 1]) {
        same++;
        posA--;
        posB--;
      }
      return { a: posA, b: posB };
    }
    if (childA.content.size || childB.content.size) {
      const inner = diffEnd(childA, childB, posA - 1, posB - 1, sameAttrs);
      if (inner) return inner;
    }
    posA -= size;
    posB -= childB.nodeSize;
  }
}

/** Widens an edit that would cut a character made of two code units in half. */
function snapToCodePoints(edit: TextblockEdit): TextblockEdit {
  const charAt = (node: ProseNode, offset: number) =>
    offset < 0 || offset >= node.content.size
      ? ""
      : node.textBetween(offset, offset + 1, undefined, "\ufffc");
  const isHigh = (char: string) => /^[\ud800-\udbff]$/.test(char);
  const isLow = (char: string) => /^[\udc00-\udfff]$/.test(char);
  let { from, toBefore, toAfter } = edit;
  while (from > 0 && isLow(charAt(edit.before, from)) && isHigh(charAt(edit.before, from - 1)))
    from--;
  while (isLow(charAt(edit.before, toBefore)) && isHigh(charAt(edit.before, toBefore - 1))) {
    toBefore++;
    toAfter++;
  }
  return { ...edit, from, toBefore, toAfter };
}
