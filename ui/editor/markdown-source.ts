/**
 * Writes an edited document back onto the Markdown it was loaded from, so that what the user did
 * not touch stays byte for byte as it was. The library's serializer writes its own form of
 * everything (wiki links and tags escaped, "*" bullets, bare addresses in angle brackets), and
 * writing the whole document that way after one keystroke would rewrite the user's notes.
 *
 * - A top-level block whose content is unchanged keeps its source text, and so do the line
 *   breaks between two such neighbours and everything the parser drops (reference definitions).
 *   Unchanged blocks are found by identity (an edit leaves the nodes it did not touch as they
 *   were) and, where that does not tell, by comparing the library's forms.
 * - A changed block keeps every source line whose library form is unchanged. In a line edited
 *   in place only the characters whose library form changed are replaced, by the new ones
 *   without the escapes the parser does not need; other new lines are written in the library's
 *   form with the markers the block used.
 * - New blocks are written the same way; new empty paragraphs are not written at all.
 *
 * Every changed block is checked by parsing what was written: when a merge would change what
 * the block means, the next safer form is taken, and in the end the library's own.
 */
import { Fragment, Mark, type Node as ProseNode } from "@milkdown/kit/prose/model";
import type { MarkdownNode } from "@milkdown/kit/transformer";
import {
  defaultStyle,
  spanOf,
  type MarkdownCodec,
  type MarkdownStyle,
  type ReadSource,
} from "./markdown-codec";
import {
  proseTextblocks,
  sourceUnits,
  syntaxTextblocks,
  textblockEdit,
  type SourceUnit,
} from "./inline-splice";
import { matchSequences } from "./sequence-match";

interface SourceBlock {
  /** The block's source, from its first to its last character. */
  text: string;
  /** What it parsed to; one node for all but unusual blocks. */
  nodes: ProseNode[];
  /** Its syntax-tree node, whose positions are in the whole text. */
  syntax: MarkdownNode;
  /** Where `text` starts in the whole text. */
  offset: number;
  /** The source map of each text block of the node, once needed (undefined: none can be made). */
  units: Map<number, SourceUnit[] | undefined> | undefined;
  /** The canonical forms of the nodes, once needed. */
  canonical: string[] | undefined;
  /** Source after the block that gives no nodes (reference definitions), with what precedes it. */
  trailer: string;
  /** The white space between this block (or its trailer) and the next block, or the end. */
  separator: string;
  style: MarkdownStyle;
  list: ListMarker | undefined;
}

interface ListMarker {
  ordered: boolean;
  marker: string;
}

type Slot =
  | { kind: "kept"; block: number; index: number }
  | { kind: "dropped"; block: number }
  | { kind: "written"; node: ProseNode; block: number | undefined };

interface Piece {
  text: string;
  /** The source block this piece stands for (kept or rewritten), so its separator can follow. */
  block: number | undefined;
  list: ListMarker | undefined;
  /** Whether it is written anew rather than kept. */
  written: boolean;
  /** The document's nodes it stands for. */
  nodes: readonly ProseNode[];
}

/** More candidates than this are not tried one by one: the block keeps the library's form. */
const MAX_ESCAPE_TRIALS = 48;

export class MarkdownSource {
  readonly text: string;
  readonly #codec: MarkdownCodec;
  readonly #blocks: SourceBlock[] = [];
  readonly #head: string;
  readonly #tail: string;
  readonly #eol: string;
  readonly #style: MarkdownStyle;
  /** Source that gives no nodes but changes how other text parses (reference definitions). */
  readonly #context: string;

  /** Nodes of the editor's document known to stand for a block unchanged: node → block. */
  readonly #unchanged = new WeakMap<ProseNode, number>();

  /**
   * Reads `text`. With `shown`, the document the editor made of the same text, its nodes are
   * recognised as unchanged blocks by identity later (nodes an edit did not touch stay the same
   * objects), which spares comparing the library forms of a long note on every change.
   */
  constructor(codec: MarkdownCodec, text: string, shown?: ProseNode, read?: ReadSource) {
    this.#codec = codec;
    this.text = text;
    this.#eol = /\r\n/.exec(text) && !/(^|[^\r])\n/.test(text) ? "\r\n" : "\n";
    const {
      tree,
      blocks: children,
      nodesOfEach,
    } = read?.text === text ? read : codec.readSource(text);
    this.#style = inferStyle(tree, text, defaultStyle);

    const found: { start: number; end: number; node: MarkdownNode; nodes: ProseNode[] }[] = [];
    children.forEach((child, index) => {
      const [start, end] = spanOf(child)!;
      const nodes = nodesOfEach[index];
      // A block that gives nothing is kept like the definitions: as source after its neighbour.
      if (nodes.length > 0) found.push({ start, end, node: child, nodes });
    });

    const orphans: string[] = [];
    if (found.length === 0) {
      const body = text.trimEnd();
      this.#head = body;
      this.#tail = text.slice(body.length);
      if (body.trim() !== "") orphans.push(body);
    } else {
      this.#head = text.slice(0, found[0].start);
      if (this.#head.trim() !== "") orphans.push(this.#head);
      found.forEach((entry, index) => {
        const after = text.slice(entry.end, found[index + 1]?.start ?? text.length);
        const content = after.trimEnd();
        const trailer = content.trim() === "" ? "" : content;
        if (trailer !== "") orphans.push(trailer);
        const blockText = text.slice(entry.start, entry.end);
        this.#blocks.push({
          text: blockText,
          nodes: entry.nodes,
          syntax: entry.node,
          offset: entry.start,
          units: undefined,
          canonical: undefined,
          trailer,
          separator: after.slice(trailer.length),
          style: inferStyle(entry.node, text, this.#style),
          list: listMarkerOf(entry.nodes, blockText),
        });
      });
      this.#tail = this.#blocks[this.#blocks.length - 1].separator;
    }
    this.#context = orphans.join("\n\n");
    if (shown) this.#recognise(shown);
  }

  /** Pairs the shown document's nodes with the blocks, when they are the same nodes in order. */
  #recognise(shown: ProseNode): void {
    const nodes: ProseNode[] = [];
    shown.forEach((node) => nodes.push(node));
    const expected = this.#blocks.flatMap((block) => block.nodes);
    if (nodes.length !== expected.length) return;
    if (!nodes.every((node, index) => sameContent(node, expected[index]))) return;
    let index = 0;
    this.#blocks.forEach((block, number) => {
      for (let k = 0; k < block.nodes.length; k++) this.#unchanged.set(nodes[index++], number);
    });
  }

  /** The Markdown of `doc`: the source where the content is unchanged, see above. */
  write(doc: ProseNode): string {
    const current: ProseNode[] = [];
    doc.forEach((node) => current.push(node));
    const slots = this.#slots(current);

    const pieces: Piece[] = [];
    let lead = "";
    // Definitions after a removed block stay where they were: other blocks may still use them.
    const keepTrailer = (trailer: string) => {
      if (trailer === "") return;
      if (pieces.length > 0) pieces[pieces.length - 1].text += trailer;
      else lead += (lead === "" ? "" : this.#eol + this.#eol) + trailer.replace(/^\s+/, "");
    };
    slots.forEach((slot, position) => {
      if (slot.kind === "dropped") {
        keepTrailer(this.#blocks[slot.block].trailer);
        return;
      }
      if (slot.kind === "kept") {
        this.#unchanged.set(current[slot.index], slot.block);
        const block = this.#blocks[slot.block];
        pieces.push({
          text: block.text + block.trailer,
          block: slot.block,
          list: block.list,
          written: false,
          nodes: current.slice(slot.index, slot.index + block.nodes.length),
        });
        return;
      }
      const block = slot.block === undefined ? undefined : this.#blocks[slot.block];
      if (isEmptyParagraph(slot.node)) {
        keepTrailer(block?.trailer ?? "");
        return;
      }
      const next = slots.slice(position + 1).find((other) => other.kind !== "dropped");
      const after = next?.kind === "kept" ? this.#blocks[next.block].list : undefined;
      const { text, list } = this.#writeNode(slot.node, block, pieces.at(-1)?.list, after);
      // Written back as it was (an edit taken back): known from now on, by identity.
      if (block && text === block.text && block.nodes.length === 1)
        this.#unchanged.set(slot.node, slot.block!);
      pieces.push({
        text: text + (block?.trailer ?? ""),
        block: slot.block,
        list,
        written: true,
        nodes: [slot.node],
      });
    });

    // What goes before each piece: the source's own separator between neighbours that were
    // neighbours in the source, else a blank line.
    const parted = this.#eol + this.#eol;
    const separators = pieces.map((piece, position) => {
      const previous = pieces[position - 1];
      if (!previous) return "";
      return previous.block !== undefined && piece.block === previous.block + 1
        ? this.#blocks[previous.block].separator
        : parted;
    });
    // A changed block with no blank line between it and a neighbour can change how the two
    // read (a line that continues the paragraph above): then a blank line parts them.
    const tight = (position: number) =>
      position > 0 &&
      (pieces[position].written || pieces[position - 1].written) &&
      !/\n[ \t]*\r?\n/.test(separators[position]);
    for (let first = 1; first < pieces.length; first++) {
      if (!tight(first)) continue;
      let last = first;
      while (last + 1 < pieces.length && tight(last + 1)) last++;
      const run = pieces.slice(first - 1, last + 1);
      const texts = run.map((piece) => piece.text);
      const together = texts.map((text, k) => (k === 0 ? "" : separators[first - 1 + k]) + text);
      const reading = this.#meaningIn(together.join(""));
      // Against the nodes, or where they have no exact Markdown, against the blocks kept apart.
      if (
        reading !== this.#codec.meaning(run.flatMap((piece) => piece.nodes)) &&
        reading !== this.#meaningIn(texts.join(parted))
      )
        for (let position = first; position <= last; position++) separators[position] = parted;
      first = last;
    }

    let out = this.#head + lead;
    pieces.forEach((piece, position) => {
      if (position > 0) out += separators[position];
      else if (out !== "" && !/\s$/.test(out)) out += parted;
      out += piece.text;
    });
    out += this.#tail;
    return out.trim() === "" ? "" : out;
  }

  /**
   * The document's nodes in order, each either a kept block or a node to write (with the block
   * it replaces when it was edited in place), and the blocks that are gone, where they were.
   */
  #slots(current: readonly ProseNode[]): Slot[] {
    const kept = this.#keptBlocks(current);
    const slots: Slot[] = [];
    let nextBlock = 0;
    let index = 0;
    while (index < current.length) {
      const keptBlock = kept.get(index);
      if (keptBlock !== undefined) {
        for (; nextBlock < keptBlock; nextBlock++)
          slots.push({ kind: "dropped", block: nextBlock });
        slots.push({ kind: "kept", block: keptBlock, index });
        nextBlock = keptBlock + 1;
        index += this.#blocks[keptBlock].nodes.length;
        continue;
      }
      const runStart = index;
      while (index < current.length && !kept.has(index)) index++;
      const following = index < current.length ? kept.get(index)! : this.#blocks.length;
      const replaced: number[] = [];
      for (let b = nextBlock; b < following; b++) replaced.push(b);
      // Edited in place (as many nodes as blocks): each node is written against its block.
      const paired =
        replaced.length === index - runStart &&
        replaced.every((b) => this.#blocks[b].nodes.length === 1);
      if (!paired) for (const b of replaced) slots.push({ kind: "dropped", block: b });
      for (let n = runStart; n < index; n++) {
        const block = paired ? replaced[n - runStart] : undefined;
        slots.push({ kind: "written", node: current[n], block });
      }
      nextBlock = following;
    }
    for (; nextBlock < this.#blocks.length; nextBlock++)
      slots.push({ kind: "dropped", block: nextBlock });
    return slots;
  }

  /**
   * Blocks whose nodes all stand unchanged, in a row, in `current`: first node index → block.
   * Nodes known by identity anchor the match; between anchors, blocks and nodes are matched by
   * their library forms.
   */
  #keptBlocks(current: readonly ProseNode[]): Map<number, number> {
    const blockOf = new Array<number>(current.length).fill(-1);
    let lastBlock = -1;
    current.forEach((node, index) => {
      const block = this.#unchanged.get(node);
      // Identity must keep the order; a node that appears twice counts once.
      if (block !== undefined && block > lastBlock) {
        blockOf[index] = block;
        lastBlock = block;
      }
    });

    let fromNode = 0;
    let fromBlock = 0;
    const matchGap = (toNode: number, toBlock: number) => {
      if (toNode <= fromNode || toBlock <= fromBlock) return;
      const before: string[] = [];
      const owner: number[] = [];
      for (let b = fromBlock; b < toBlock; b++) {
        for (const form of this.#canonicalForms(b)) {
          before.push(form);
          owner.push(b);
        }
      }
      const after = current.slice(fromNode, toNode).map((node) => this.#codec.canonical(node));
      matchSequences(before, after).forEach((entry, offset) => {
        if (entry >= 0) blockOf[fromNode + offset] = owner[entry];
      });
    };
    current.forEach((_, index) => {
      if (blockOf[index] < 0) return;
      matchGap(index, blockOf[index]);
      fromNode = index + 1;
      fromBlock = blockOf[index] + 1;
    });
    matchGap(current.length, this.#blocks.length);

    // A block is kept when all of its nodes stand in a row.
    const kept = new Map<number, number>();
    for (let index = 0; index < current.length; index++) {
      const block = blockOf[index];
      if (block < 0 || (index > 0 && blockOf[index - 1] === block)) continue;
      const count = this.#blocks[block].nodes.length;
      let whole = true;
      for (let k = 1; k < count; k++) if (blockOf[index + k] !== block) whole = false;
      if (whole) kept.set(index, block);
    }
    return kept;
  }

  #canonicalForms(block: number): string[] {
    const entry = this.#blocks[block];
    entry.canonical ??= entry.nodes.map((node) => this.#codec.canonical(node));
    return entry.canonical;
  }

  /** A changed or new node: see the module comment. */
  #writeNode(
    node: ProseNode,
    block: SourceBlock | undefined,
    before: ListMarker | undefined,
    after: ListMarker | undefined,
  ): { text: string; list: ListMarker | undefined } {
    let style = block?.style ?? this.#style;
    let list = listMarkerFor(node, style);
    // Two lists of one kind and marker in a row would read back as one list.
    if (list && (sameList(list, before) || sameList(list, after))) {
      style = otherMarker(style, list.ordered);
      list = listMarkerFor(node, style);
    }
    let target = this.#codec.meaning([node]);
    const inPlace = block && block.nodes.length === 1 ? block : undefined;
    const spliced = inPlace && this.#spliceInline(inPlace, node, target);
    if (spliced !== undefined) return { text: spliced, list: inPlace!.list };
    const written = this.#codec.serialize([node], style);
    // Some content has no Markdown that reads back as it (a line's trailing space): then what
    // the library's own form reads back as is the most any form can keep.
    if (!this.#means(written, target)) {
      target = this.#meaningIn(written);
      const near = inPlace && this.#spliceInline(inPlace, node, target);
      if (near !== undefined) return { text: near, list: inPlace!.list };
    }
    const plain = this.#withoutNeedlessEscapes(written, target);
    const fallback = this.#withEol(plain);
    if (!block) return { text: fallback, list };
    return { text: this.#mergeLines(block, style, written, plain, target) ?? fallback, list };
  }

  /**
   * The block's source with the source of what an edit inside one text block changed replaced
   * by the new characters, written as plain text where they continue the text around them
   * (escaped only where the parser needs it); undefined when the edit was not of that kind or
   * no such form reads back as the node.
   */
  #spliceInline(block: SourceBlock, node: ProseNode, target: string): string | undefined {
    const [shown] = block.nodes;
    const edit = textblockEdit(shown, node, (a, b) => sameAttrs(a.attrs, b.attrs));
    if (!edit) return undefined;
    block.units ??= new Map();
    if (!block.units.has(edit.index)) {
      const syntax = syntaxTextblocks(block.syntax);
      const made = syntax.length === proseTextblocks(shown).length;
      block.units.set(
        edit.index,
        made ? sourceUnits(edit.before, syntax[edit.index], this.text) : undefined,
      );
    }
    const units = block.units.get(edit.index);
    if (!units) return undefined;

    const { from, toBefore, toAfter } = edit;
    const content = edit.after.slice(from, toAfter).content;
    let start: number;
    let end: number;
    let host: SourceUnit;
    if (toBefore > from) {
      host = units[from];
      start = host.start;
      end = units[toBefore - 1].end;
    } else {
      // An insertion goes after the character before it unless it continues the one after.
      const marks = content.firstChild?.marks ?? [];
      const left = units[from - 1] as SourceUnit | undefined;
      const right = units[from] as SourceUnit | undefined;
      const leftward =
        left && (!right || Mark.sameSet(left.marks, marks) || !Mark.sameSet(right.marks, marks));
      if (leftward) host = left;
      else if (right) host = right;
      else return undefined;
      start = end = leftward ? host.end : host.start;
    }
    start -= block.offset;
    end -= block.offset;
    const neighbours = { before: from > 0, after: toAfter < edit.after.content.size };
    for (const inserted of this.#insertions(content, host, neighbours)) {
      const text = block.text.slice(0, start) + inserted + block.text.slice(end);
      const found = this.#leastEscaped(text, start, start + inserted.length, target);
      if (found !== undefined) return found;
    }

    // The edit changed what a link or an emphasis holds in a way its own characters cannot
    // say (text typed at the end of a bare address): that span is written anew, innermost first.
    const touched = toBefore > from ? units.slice(from, toBefore) : [host];
    for (const parent of [...host.parents].reverse()) {
      if (!touched.every((unit) => unit.parents.includes(parent))) continue;
      const inside = units.flatMap((unit, index) => (unit.parents.includes(parent) ? [index] : []));
      const first = inside[0];
      const last = inside[inside.length - 1] + 1 + (toAfter - toBefore);
      const [spanStart, spanEnd] = spanOf(parent) ?? [];
      if (spanStart === undefined || spanEnd === undefined || last < first) continue;
      const written = this.#inline(edit.after.slice(first, last).content);
      if (written === undefined) continue;
      const at = spanStart - block.offset;
      const text = block.text.slice(0, at) + written + block.text.slice(spanEnd - block.offset);
      const found = this.#leastEscaped(text, at, at + written.length, target);
      if (found !== undefined) return found;
    }
    return undefined;
  }

  /** Inline content in the library's Markdown, as a paragraph of its own would be written. */
  #inline(content: Fragment): string | undefined {
    const type = content.firstChild?.type.schema.nodes.paragraph;
    return type ? this.#withEol(this.#codec.serialize([type.create(null, content)])) : undefined;
  }

  /**
   * Ways to write inline content in the place of `host`'s source, the likeliest first: as the
   * characters of the text it joins when it has that text's marks, else with its own marks.
   */
  #insertions(
    content: Fragment,
    host: SourceUnit,
    neighbours: { before: boolean; after: boolean },
  ): string[] {
    if (content.size === 0) return [""];
    const ways: string[] = [];
    let plain = true;
    content.forEach((child) => {
      if (!child.isText || !Mark.sameSet(child.marks, host.marks)) plain = false;
    });
    const characters = content.textBetween(0, content.size);
    const paragraph = (inline: Fragment) => this.#inline(inline);
    if (plain && (host.kind === "code" || host.kind === "block-code")) {
      ways.push(this.#withEol(characters));
    } else if (plain && host.kind === "text") {
      const schema = content.firstChild!.type.schema;
      // Written between letters, as inside a line, so that only what the place needs is escaped.
      const padded = (before: boolean, after: boolean) => {
        const pad = (on: boolean) => (on ? "x" : "");
        const text = paragraph(Fragment.from(schema.text(pad(before) + characters + pad(after))));
        if (text === undefined || !text.startsWith(pad(before)) || !text.endsWith(pad(after)))
          return undefined;
        return text.slice(pad(before).length, text.length - pad(after).length);
      };
      for (const way of [padded(neighbours.before, neighbours.after), padded(false, false)])
        if (way !== undefined && !ways.includes(way)) ways.push(way);
    }
    const marked = paragraph(content);
    if (marked !== undefined) ways.push(marked);
    return ways;
  }

  /**
   * `text` without the escapes between `start` and `end` that reading it does not need (all
   * that can go, or else each one that can), if it then reads back as `target`.
   */
  #leastEscaped(text: string, start: number, end: number, target: string): string | undefined {
    const candidates = findEscapes(text).filter(
      (escape) => escape.start >= start && escape.end <= end,
    );
    const all = applyEscapes(text, candidates);
    if (this.#means(all, target)) return all;
    if (candidates.length === 0 || candidates.length > MAX_ESCAPE_TRIALS / 3) return undefined;
    const accepted: Escape[] = [];
    for (const candidate of candidates) {
      if (this.#means(applyEscapes(text, [...accepted, candidate]), target))
        accepted.push(candidate);
    }
    const some = applyEscapes(text, accepted);
    return accepted.length > 0 || this.#means(some, target) ? some : undefined;
  }

  /**
   * The block's source lines where the library's form of the line did not change, the new form
   * elsewhere; undefined when the source and the library's form have different lines, or when
   * the merge would not read back as the node. In a line edited in place only the characters
   * whose library form changed are replaced; failing that, the line keeps the source's
   * indentation and list marker where the library's form of those did not change.
   */
  #mergeLines(
    block: SourceBlock,
    style: MarkdownStyle,
    written: string,
    plain: string,
    target: string,
  ): string | undefined {
    const source = splitLines(block.text);
    const before = this.#codec.serialize(block.nodes, style).split("\n");
    if (source.length !== before.length) return undefined;
    const after = written.split("\n");
    let fresh = plain.split("\n");
    if (fresh.length !== after.length) fresh = after;
    const match = matchSequences(before, after);
    const pairs = changedInPlace(match, before.length);
    const base = after.map((_, line) =>
      match[line] >= 0 ? source[match[line]].text : fresh[line],
    );
    const join = (lines: readonly string[]) => {
      let out = "";
      lines.forEach((text, line) => {
        out += text;
        if (line === lines.length - 1) return;
        const from = match[line];
        const own = from >= 0 && from < source.length - 1 ? source[from].eol : "";
        out += own || this.#eol;
      });
      return out;
    };

    const spliced = [...base];
    const regions = new Map<number, [number, number]>();
    for (const [from, line] of pairs) {
      const change = spliceChange(source[from].text, before[from], after[line]);
      if (!change) continue;
      spliced[line] = change.text;
      regions.set(line, [change.start, change.end]);
    }
    if (regions.size > 0) {
      const candidates = [...regions].flatMap(([line, [start, end]]) =>
        findEscapes(spliced[line])
          .filter((escape) => escape.start >= start && escape.end <= end)
          .map((escape) => ({ line, escape })),
      );
      const apply = (chosen: typeof candidates) =>
        join(
          spliced.map((text, line) =>
            applyEscapes(
              text,
              chosen.filter((c) => c.line === line).map((c) => c.escape),
            ),
          ),
        );
      const all = apply(candidates);
      if (this.#means(all, target)) return all;
      if (candidates.length <= MAX_ESCAPE_TRIALS / 3) {
        const accepted: typeof candidates = [];
        for (const candidate of candidates) {
          if (this.#means(apply([...accepted, candidate]), target)) accepted.push(candidate);
        }
        const some = apply(accepted);
        if (accepted.length > 0 || this.#means(some, target)) return some;
      }
    }

    const lines = [...base];
    for (const [from, line] of pairs) {
      const prefix = linePrefix(before[from]);
      if (prefix !== linePrefix(after[line]) || prefix !== linePrefix(fresh[line])) continue;
      lines[line] = linePrefix(source[from].text) + fresh[line].slice(prefix.length);
    }
    const merged = join(lines);
    return this.#means(merged, target) ? merged : undefined;
  }

  /**
   * `written` without the backslash escapes, angle brackets around addresses and links that
   * repeat their address that the parser does not need: all at once when that reads back the
   * same, else each one that does.
   */
  #withoutNeedlessEscapes(written: string, target: string): string {
    const candidates = findEscapes(written);
    if (candidates.length === 0) return written;
    const all = applyEscapes(written, candidates);
    if (this.#means(all, target)) return all;
    if (candidates.length > MAX_ESCAPE_TRIALS) return written;
    const accepted: Escape[] = [];
    for (const candidate of candidates) {
      if (this.#means(applyEscapes(written, [...accepted, candidate]), target))
        accepted.push(candidate);
    }
    return applyEscapes(written, accepted);
  }

  /** Whether `text`, read in this document, gives content of the canonical form `target`. */
  #means(text: string, target: string): boolean {
    return this.#meaningIn(text) === target;
  }

  /** What `text` means read in this document. */
  #meaningIn(text: string): string {
    const context = this.#context === "" ? "" : "\n\n" + this.#context;
    return this.#codec.meaningOf(text + context);
  }

  #withEol(text: string): string {
    return this.#eol === "\n" ? text : text.replace(/\r?\n/g, this.#eol);
  }
}

interface Escape {
  start: number;
  end: number;
  replacement: string;
}

/**
 * What the serializer may have added: a backslash before punctuation, a character written as a
 * numeric reference, an address in angle brackets, a link whose text is its address.
 */
const ESCAPE_PATTERN =
  /\\([!-/:-@[-`{-~])|<((?:https?:\/\/|mailto:)[^\s<>]+)>|\[([^[\]\n]+)\]\(((?:https?:\/\/|mailto:)[^\s()]+)\)|&#[xX]([0-9a-fA-F]{1,6});/g;

function findEscapes(text: string): Escape[] {
  const found: Escape[] = [];
  for (const match of text.matchAll(ESCAPE_PATTERN)) {
    const start = match.index;
    const end = start + match[0].length;
    if (match[1] !== undefined) found.push({ start, end, replacement: match[1] });
    else if (match[2] !== undefined) found.push({ start, end, replacement: match[2] });
    else if (match[5] !== undefined) {
      const code = parseInt(match[5], 16);
      if (code > 0 && code <= 0x10ffff)
        found.push({ start, end, replacement: String.fromCodePoint(code) });
    } else if (match[3] !== undefined) {
      const label = match[3];
      const address = match[4];
      const bare = address.replace(/^(?:https?:\/\/|mailto:)/, "");
      if (label === address || label === bare) found.push({ start, end, replacement: label });
    }
  }
  return found;
}

function applyEscapes(text: string, escapes: readonly Escape[]): string {
  const ordered = [...escapes].sort((a, b) => a.start - b.start);
  let out = "";
  let cursor = 0;
  for (const escape of ordered) {
    out += text.slice(cursor, escape.start) + escape.replacement;
    cursor = escape.end;
  }
  return out + text.slice(cursor);
}

/**
 * `source` with the characters that stand for what changed between the library forms `before`
 * and `after` of it replaced by the new characters; `start` and `end` frame those in the result.
 * Source and library form are aligned character by character, so that escapes and markers the
 * two write differently around the change stay as the source has them.
 */
function spliceChange(
  source: string,
  before: string,
  after: string,
): { text: string; start: number; end: number } | undefined {
  let head = 0;
  const shorter = Math.min(before.length, after.length);
  while (head < shorter && before[head] === after[head]) head++;
  let tail = 0;
  while (
    tail < shorter - head &&
    before[before.length - 1 - tail] === after[after.length - 1 - tail]
  )
    tail++;
  const sourceAt = matchSequences(source.split(""), before.split(""));
  let from = 0;
  for (let i = head - 1; i >= 0; i--) {
    if (sourceAt[i] >= 0) {
      from = sourceAt[i] + 1;
      break;
    }
  }
  let to = source.length;
  for (let i = before.length - tail; i < before.length; i++) {
    if (sourceAt[i] >= 0) {
      to = sourceAt[i];
      break;
    }
  }
  if (from > to) return undefined;
  const inserted = after.slice(head, after.length - tail);
  return {
    text: source.slice(0, from) + inserted + source.slice(to),
    start: from,
    end: from + inserted.length,
  };
}

/**
 * Pairs of (old line, new line) that stand between the same unchanged lines, in equal numbers:
 * lines edited in place rather than added or removed.
 */
function changedInPlace(match: readonly number[], beforeCount: number): [number, number][] {
  const pairs: [number, number][] = [];
  let previousLine = -1;
  let previousFrom = -1;
  for (let line = 0; line <= match.length; line++) {
    const anchor = line < match.length ? match[line] : beforeCount;
    if (anchor < 0) continue;
    const added = line - previousLine - 1;
    if (added > 0 && added === anchor - previousFrom - 1) {
      for (let k = 0; k < added; k++) pairs.push([previousFrom + 1 + k, previousLine + 1 + k]);
    }
    previousLine = line;
    previousFrom = anchor;
  }
  return pairs;
}

/** Leading indentation, quote markers and list marker of a line (what its container writes). */
function linePrefix(line: string): string {
  return /^(?:[ \t]*>)*[ \t]*(?:(?:[-*+]|\d{1,9}[.)])(?:[ \t]+|$))?/.exec(line)?.[0] ?? "";
}

function splitLines(text: string): { text: string; eol: string }[] {
  const lines: { text: string; eol: string }[] = [];
  let cursor = 0;
  for (const match of text.matchAll(/\r\n|\n|\r/g)) {
    lines.push({ text: text.slice(cursor, match.index), eol: match[0] });
    cursor = match.index + match[0].length;
  }
  lines.push({ text: text.slice(cursor), eol: "" });
  return lines;
}

/** Equal content, apart from the attributes the editor fills in by itself after loading. */
function sameContent(a: ProseNode, b: ProseNode): boolean {
  if (a === b) return true;
  if (a.type !== b.type || a.text !== b.text || a.childCount !== b.childCount) return false;
  if (!sameAttrs(a.attrs, b.attrs) || !Mark.sameSet(a.marks, b.marks)) return false;
  for (let i = 0; i < a.childCount; i++) if (!sameContent(a.child(i), b.child(i))) return false;
  return true;
}

const SYNCED_ATTRS = new Set(["id", "label"]);

function sameAttrs(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]);
  for (const key of keys) {
    if (SYNCED_ATTRS.has(key)) continue;
    if (JSON.stringify(a[key]) !== JSON.stringify(b[key])) return false;
  }
  return true;
}

function isEmptyParagraph(node: ProseNode): boolean {
  return node.type.name === "paragraph" && node.content.size === 0;
}

/** The markers a block's source uses, each falling back to the document's. */
function inferStyle(tree: MarkdownNode, text: string, fallback: MarkdownStyle): MarkdownStyle {
  const style = { ...fallback };
  const seen = new Set<keyof MarkdownStyle>();
  const visit = (node: MarkdownNode) => {
    const offset = node.position?.start.offset;
    if (offset !== undefined) {
      if (node.type === "list" && node.ordered && !seen.has("bulletOrdered")) {
        const delimiter = /^\d+([.)])/.exec(text.slice(offset, offset + 12))?.[1];
        if (delimiter === "." || delimiter === ")") {
          style.bulletOrdered = delimiter;
          seen.add("bulletOrdered");
        }
      } else if (node.type === "list" && !node.ordered && !seen.has("bullet")) {
        const bullet = text[offset];
        if (bullet === "-" || bullet === "*" || bullet === "+") {
          style.bullet = bullet;
          seen.add("bullet");
        }
      } else if (node.type === "code" && !seen.has("fence")) {
        const fence = text[offset];
        if (fence === "`" || fence === "~") {
          style.fence = fence;
          seen.add("fence");
        }
      } else if (node.type === "thematicBreak" && !seen.has("rule")) {
        const rule = text[offset];
        if (rule === "-" || rule === "*" || rule === "_") {
          style.rule = rule;
          seen.add("rule");
        }
      }
    }
    node.children?.forEach(visit);
  };
  visit(tree);
  return style;
}

function listMarkerOf(nodes: readonly ProseNode[], text: string): ListMarker | undefined {
  const name = nodes[nodes.length - 1]?.type.name;
  if (nodes.length !== 1 || (name !== "bullet_list" && name !== "ordered_list")) return undefined;
  if (name === "bullet_list") return { ordered: false, marker: text[0] };
  return { ordered: true, marker: /^\d+([.)])/.exec(text)?.[1] ?? "." };
}

function listMarkerFor(node: ProseNode, style: MarkdownStyle): ListMarker | undefined {
  if (node.type.name === "bullet_list") return { ordered: false, marker: style.bullet };
  if (node.type.name === "ordered_list") return { ordered: true, marker: style.bulletOrdered };
  return undefined;
}

function sameList(a: ListMarker, b: ListMarker | undefined): boolean {
  return b !== undefined && a.ordered === b.ordered && a.marker === b.marker;
}

function otherMarker(style: MarkdownStyle, ordered: boolean): MarkdownStyle {
  if (ordered) return { ...style, bulletOrdered: style.bulletOrdered === "." ? ")" : "." };
  return { ...style, bullet: style.bullet === "-" ? "*" : "-" };
}
