/**
 * The editor's Markdown parser and serializer, taken from a running editor so that the document
 * schema, the remark transforms and the serializer settings are exactly the editor's own. Adds
 * what writing back onto the source needs: the blocks of a syntax tree with their positions,
 * serializing a few nodes at a time with other list and fence markers, and a cached canonical
 * form of each node (the library's own Markdown for it) by which unchanged blocks are found.
 */
import type { Node as ProseNode, Schema } from "@milkdown/kit/prose/model";
import { Transform } from "@milkdown/kit/prose/transform";
import {
  ParserState,
  SerializerState,
  type MarkdownNode,
  type RemarkParser,
} from "@milkdown/kit/transformer";

/** The markers the serializer writes for what it creates; the rest is the library's choice. */
export interface MarkdownStyle {
  bullet: "-" | "*" | "+";
  bulletOrdered: "." | ")";
  fence: "`" | "~";
  rule: "-" | "*" | "_";
}

export const defaultStyle: MarkdownStyle = {
  bullet: "-",
  bulletOrdered: ".",
  fence: "`",
  rule: "-",
};

type Serialize = (doc: ProseNode) => string;

export interface ReadSource {
  text: string;
  tree: MarkdownNode;
  blocks: MarkdownNode[];
  nodesOfEach: ProseNode[][];
}

export class MarkdownCodec {
  readonly #schema: Schema;
  readonly #remark: RemarkParser;
  readonly #canonical = new WeakMap<ProseNode, string>();
  readonly #styled = new Map<string, Serialize>();
  readonly #library: Serialize;

  constructor(schema: Schema, remark: RemarkParser) {
    this.#schema = schema;
    this.#remark = remark;
    this.#library = serializerOf(schema, remark);
  }

  /** The syntax tree of `text` after the editor's remark transforms; nodes keep their positions. */
  parseTree(text: string): MarkdownNode {
    return this.#remark.runSync(this.#remark.parse(text), text) as MarkdownNode;
  }

  /**
   * The document nodes that syntax-tree blocks give. Unlike the editor's own parse of a whole
   * text, blocks that give nothing give no nodes (not an empty paragraph to fill the document).
   */
  toNodes(blocks: MarkdownNode[]): ProseNode[] {
    return this.toNodesOfEach(blocks).flat();
  }

  /** The nodes of each block, in one pass. */
  toNodesOfEach(blocks: readonly MarkdownNode[]): ProseNode[][] {
    const state = new ParserState(this.#schema);
    state.openNode(this.#schema.topNodeType);
    const made = state.top()!.content;
    return blocks.map((block) => {
      const before = made.length;
      state.next(block);
      return made.slice(before);
    });
  }

  /** A text read into its syntax-tree blocks (those with a place in the text) and their nodes. */
  readSource(text: string): ReadSource {
    const tree = this.parseTree(text);
    const blocks = (tree.children ?? []).filter((child) => spanOf(child) !== undefined);
    return { text, tree, blocks, nodesOfEach: this.toNodesOfEach(blocks) };
  }

  parseNodes(text: string): ProseNode[] {
    return this.toNodes(this.parseTree(text).children ?? []);
  }

  /**
   * Nodes in the library's Markdown, without the line break the serializer ends with. With a
   * style, lists, fences and rules take its markers.
   */
  serialize(nodes: readonly ProseNode[], style?: MarkdownStyle): string {
    const doc = this.#schema.topNodeType.create(null, nodes);
    const serialize = style ? this.#styledSerializer(style) : this.#library;
    return serialize(doc).replace(/\n$/, "");
  }

  /** The library's Markdown for one node: equal forms mean equal content as far as a file shows. */
  canonical(node: ProseNode): string {
    let form = this.#canonical.get(node);
    if (form === undefined) {
      form = this.serialize([node]);
      this.#canonical.set(node, form);
    }
    return form;
  }

  /** The canonical form of what `text` parses to. */
  canonicalOf(text: string): string {
    return this.serialize(this.parseNodes(text));
  }

  /**
   * What nodes mean as far as writing them goes: their canonical form, with links that Markdown
   * makes of a bare address by itself counted as the address's text. A typed address is plain
   * text in the editor and a link once the file is read again, which is the same note: no form
   * of the text keeps it plain, and escaping it only garbles what the user typed.
   */
  meaning(nodes: readonly ProseNode[]): string {
    return this.serialize(this.#withoutLiteralLinks(nodes));
  }

  /** The meaning of what `text` parses to. */
  meaningOf(text: string): string {
    return this.meaning(this.parseNodes(text));
  }

  #withoutLiteralLinks(nodes: readonly ProseNode[]): readonly ProseNode[] {
    const link = this.#schema.marks.link;
    if (!link) return nodes;
    const doc = this.#schema.topNodeType.create(null, nodes);
    const literal: { from: number; to: number; mark: ReturnType<typeof link.create> }[] = [];
    doc.descendants((node, pos) => {
      if (!node.isText) return true;
      const mark = link.isInSet(node.marks);
      const href: unknown = mark?.attrs.href;
      if (mark && typeof href === "string" && isLiteralAddress(node.text!, href))
        literal.push({ from: pos, to: pos + node.nodeSize, mark });
      return false;
    });
    if (literal.length === 0) return nodes;
    const transform = new Transform(doc);
    for (const { from, to, mark } of literal) transform.removeMark(from, to, mark);
    const out: ProseNode[] = [];
    transform.doc.forEach((node) => out.push(node));
    return out;
  }

  #styledSerializer(style: MarkdownStyle): Serialize {
    const key = `${style.bullet}${style.bulletOrdered}${style.fence}${style.rule}`;
    let serialize = this.#styled.get(key);
    if (!serialize) {
      // A copy of the editor's processor with the same plug-ins; remark-stringify reads these
      // settings under the options the editor gave it, which name no markers.
      const processor = this.#remark().data("settings", { ...style }) as unknown as RemarkParser;
      serialize = serializerOf(this.#schema, processor);
      this.#styled.set(key, serialize);
    }
    return serialize;
  }
}

/**
 * The library's serializer, except that an empty paragraph is written as the "<br />" that the
 * parser reads back as one (the library writes nothing, which makes an empty task item fail to
 * serialize at all).
 */
function serializerOf(schema: Schema, remark: RemarkParser): Serialize {
  const state = new SerializerState(schema);
  return (doc) => {
    state.run(doc);
    const tree = state.build();
    fillEmptyParagraphs(tree);
    return remark.stringify(tree as Parameters<RemarkParser["stringify"]>[0]);
  };
}

function fillEmptyParagraphs(node: MarkdownNode): void {
  if (node.type === "paragraph" && !node.children?.length) {
    node.children = [{ type: "html", value: "<br />" } as MarkdownNode];
    return;
  }
  node.children?.forEach(fillEmptyParagraphs);
}

/** Whether a link's text is an address that Markdown links by itself (a GFM literal autolink). */
function isLiteralAddress(text: string, href: string): boolean {
  if (/\s/.test(text)) return false;
  if (href === text) return /^(?:https?:\/\/|mailto:)/.test(text);
  return href === `http://${text}` ? /^www\./.test(text) : href === `mailto:${text}`;
}

/** Where a syntax-tree node starts and ends in its source, from its own or its children's places. */
export function spanOf(node: MarkdownNode): [number, number] | undefined {
  const start = node.position?.start.offset;
  const end = node.position?.end.offset;
  if (start !== undefined && end !== undefined) return [start, end];
  let span: [number, number] | undefined;
  for (const child of node.children ?? []) {
    const inner = spanOf(child);
    if (!inner) continue;
    span = span ? [Math.min(span[0], inner[0]), Math.max(span[1], inner[1])] : inner;
  }
  return span;
}
