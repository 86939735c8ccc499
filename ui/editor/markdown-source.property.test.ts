// Random single edits of real-world notes, made with the editor's own document model and
// written back onto the note: the text changes only inside the edited text block, what is
// written reads back as the edited document, and typed text reaches the file as typed wherever
// that reads back the same. A failure names its seed, note and edit, so it can be replayed.
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import type { Transaction } from "@milkdown/kit/prose/state";
import { describe, expect, it } from "vitest";
import { openEditor } from "../test/prosemirror";
import { spanOf, type MarkdownCodec } from "./markdown-codec";
import { MarkdownSource } from "./markdown-source";
import { proseTextblocks, syntaxTextblocks } from "./inline-splice";

const notes: Record<string, string> = {
  "wiki links and tags":
    "Meeting with [[Anna Berg]] about [[Project Alpha|alpha]] and [[Roadmap#Q3]].\n\n" +
    "#meeting #project/alpha follow-up on #2024-review\n",
  "task lists, nested": [
    "## Today",
    "",
    "- [ ] call [[Bob]] about the #invoice",
    "- [x] send draft_v2 to a*b@example.com",
    "    - [ ] nested with `code` and **bold**",
    "        - deeper *emphasis* here",
    "- [ ] last one",
    "",
  ].join("\n"),
  "ordered and star lists": "1) first\n2) second [[x]]\n\n* star\n* bullet #t\n  + plus\n",
  table:
    "| Task | Owner | Due |\n|------|:-----:|----:|\n| Write [[Plan]] | @me | 2024-05-01 |\n" +
    "| Review | [[Eve]] | #soon |\n",
  "code fences":
    "Before\n\n```ts\nconst x = a_b * c; // [[not a link]] #nope\n```\n\n" +
    "~~~\ntilde fence\n~~~\n\n    indented code\n\nAfter `inline` code\n",
  html: "<details>\n<summary>More</summary>\n\nHidden *text*\n</details>\n\nInline <kbd>Ctrl</kbd>+<kbd>C</kbd> copies\n",
  addresses:
    "Visit https://example.com/path?a=1&b=2_c or www.example.org and <https://angle.example/x>.\n\n" +
    "Mail <me@example.com> or you@example.org, see [the docs](https://docs.example/a_b).\n",
  "closed headings": "# ATX closed #\n\nSetext title\n============\n\n### Third ###\n\nBody\n",
  "CRLF line endings":
    "Line one [[A]]\r\n\r\n- [ ] item #t\r\n- other\r\n\r\n> quoted\r\n> more\r\n",
  "emoji and right-to-left text":
    "Party 🎉 time 👩‍👩‍👧 with 🇩🇪 flags\n\nשלום עולם [[דף]]\n\nمرحبا بالعالم #وسم\n",
  "escapes and entities":
    "\\*not emphasis\\* and 1\\. not a list, \\[\\[not a link]]\n\nAT&amp;T &copy; 2024 &#x41;\n",
  "quotes and breaks":
    "> A quote with [[Link]]\n> and a second line #tag\n\ntwo spaces  \nbackslash\\\nthird\n",
  "reference links":
    "See [the guide][g] and [Other].\n\n[g]: https://guide.example\n[Other]: /other\n",
};

// What is typed or pasted: plain words, Markdown's punctuation, the phrases users write.
const phrases = [
  "x",
  " ",
  "word",
  " and more",
  "[[Wiki L]]",
  "#tag",
  "https://w.example",
  "Para [[Wiki L]] then https://w.example",
  "snake_case",
  "a*b",
  "_",
  "*",
  "`",
  "\\",
  "<b>",
  "&",
  "|",
  "]]",
  "[[",
  "1. ",
  "- ",
  "😀",
  "שלום",
  "x@y.example",
];

function randomOf(seed: number) {
  let state = seed >>> 0;
  // mulberry32
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

interface Edit {
  describe: string;
  /** The text block the edit is in, counted in document order. */
  textblock: number;
  /** What was typed, and how many characters of the document it replaced. */
  typed: string;
  removed: string;
  tr: Transaction;
}

/** A random edit inside one text block: typing at a place, deleting, or pasting over a range. */
function randomEdit(doc: ProseNode, tr: () => Transaction, random: () => number): Edit {
  const blocks = proseTextblocks(doc);
  const index = Math.floor(random() * blocks.length);
  const { node, pos } = blocks[index];
  const text = node.textBetween(0, node.content.size, undefined, "\ufffc");
  const size = node.content.size;
  const snap = (offset: number) =>
    /[\udc00-\udfff]/.test(text[offset] ?? "") && offset > 0 ? offset - 1 : offset;
  const at = snap(Math.floor(random() * (size + 1)));
  const kind = size === 0 ? 0 : Math.floor(random() * 3);
  const phrase = phrases[Math.floor(random() * phrases.length)];
  const start = pos + 1;
  if (kind === 0) {
    return {
      describe: `typing ${JSON.stringify(phrase)} at ${at} of block ${index}`,
      textblock: index,
      typed: phrase,
      removed: "",
      tr: tr().insertText(phrase, start + at),
    };
  }
  const length = 1 + Math.floor(random() * (kind === 1 ? 3 : 12));
  const to = Math.max(at, snap(Math.min(size, at + length)));
  const from = to === at && at > 0 ? snap(at - 1) : at;
  const removed = text.slice(from, to);
  if (kind === 1 || to === from) {
    return {
      describe: `deleting ${JSON.stringify(removed)} at ${from} of block ${index}`,
      textblock: index,
      typed: "",
      removed,
      tr: tr().delete(start + from, start + to),
    };
  }
  return {
    describe: `pasting ${JSON.stringify(phrase)} over ${JSON.stringify(removed)} of block ${index}`,
    textblock: index,
    typed: phrase,
    removed,
    tr: tr().insertText(phrase, start + from, start + to),
  };
}

/**
 * What the edited document means once written: what the library's own Markdown of it reads back
 * as (a few contents, such as a line's trailing space, have no Markdown that keeps them).
 */
function meaningOfDoc(codec: MarkdownCodec, doc: ProseNode): string {
  const nodes: ProseNode[] = [];
  doc.forEach((node) => {
    if (!(node.type.name === "paragraph" && node.content.size === 0)) nodes.push(node);
  });
  return codec.meaningOf(codec.serialize(nodes));
}

function commonPrefix(a: string, b: string): number {
  let n = 0;
  while (n < a.length && n < b.length && a[n] === b[n]) n++;
  return n;
}

function commonSuffix(a: string, b: string, limit: number): number {
  let n = 0;
  while (n < limit && a[a.length - 1 - n] === b[b.length - 1 - n]) n++;
  return n;
}

/** Whether `text` is `original` with `typed` put in the place of some (or no) characters. */
function isSimpleEdit(original: string, text: string, typed: string): boolean {
  for (let at = text.indexOf(typed); at >= 0; at = text.indexOf(typed, at + 1)) {
    const head = text.slice(0, at);
    const tail = text.slice(at + typed.length);
    if (head.length + tail.length <= original.length)
      if (original.startsWith(head) && original.endsWith(tail)) return true;
  }
  return false;
}

describe("random single edits written back onto real-world notes", () => {
  it.each(Object.entries(notes))("%s", { timeout: 300_000 }, async (name, original) => {
    const seed = [...name].reduce(
      (sum, char) => (Math.imul(sum, 31) + char.charCodeAt(0)) >>> 0,
      7,
    );
    const random = randomOf(seed);
    const editor = await openEditor(original);
    const { codec, view } = editor;
    const shown = view.state.doc;
    const source = new MarkdownSource(codec, original, shown);
    const tree = codec.parseTree(original);
    const syntax = syntaxTextblocks(tree);
    // The pairing of text blocks with their syntax below assumes the editor makes one of each.
    expect(syntax.length).toBe(proseTextblocks(shown).length);

    const failures: string[] = [];
    for (let round = 0; round < 40; round++) {
      const edit = randomEdit(shown, () => view.state.tr, random);
      const doc = edit.tr.doc;
      const written = source.write(doc);
      const fail = (why: string) =>
        failures.push(`seed ${seed} round ${round}, ${edit.describe}: ${why}\n${written}`);
      const meaning = meaningOfDoc(codec, doc);
      if (codec.meaningOf(written) !== meaning) {
        fail("does not read back as the edited document");
        continue;
      }

      // The text changes only inside the edited text block's source (and the white space around
      // it, when the block is emptied and so goes).
      let [spanStart, spanEnd] = spanOf(syntax[edit.textblock])!;
      const emptied = proseTextblocks(doc)[edit.textblock]?.node.content.size === 0;
      if (emptied) {
        while (spanStart > 0 && /\s/.test(original[spanStart - 1])) spanStart--;
        while (spanEnd < original.length && /\s/.test(original[spanEnd])) spanEnd++;
      }
      const prefix = commonPrefix(original, written);
      const suffix = commonSuffix(
        original,
        written,
        Math.min(original.length, written.length) - prefix,
      );
      if (prefix < spanStart || original.length - suffix > spanEnd) {
        fail(`changed ${prefix}..${original.length - suffix} outside ${spanStart}..${spanEnd}`);
        continue;
      }

      // Typed as typed: when the plain insertion of what was typed (in place of some source)
      // reads back the same, what is written is such an edit.
      if (edit.typed !== "" && !isSimpleEdit(original, written, edit.typed)) {
        const widths = edit.removed === "" ? [0] : [edit.removed.length, edit.removed.length + 1];
        // Near what changed: a plain insertion elsewhere would have changed other characters.
        const from = Math.max(spanStart, prefix - edit.typed.length - 8);
        const to = Math.min(spanEnd, original.length - suffix + 8);
        for (let at = from; at <= to; at++) {
          const fits = widths.some((width) => {
            const candidate = original.slice(0, at) + edit.typed + original.slice(at + width);
            return codec.meaningOf(candidate) === meaning;
          });
          if (fits) {
            fail(`"${edit.typed}" could have been written as typed at ${at}`);
            break;
          }
        }
      }
    }
    await editor.destroy();
    expect(failures).toEqual([]);
  });
});
