import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { describe, expect, it } from "vitest";
import { MarkdownSource } from "./markdown-source";
import {
  meaning,
  openEditor,
  placeCursor,
  positionAfter,
  pressKey,
  typeAfter,
  typeText,
} from "../test/prosemirror";

/** `text` with `inserted` right after the first `needle`. */
function insertAfter(text: string, needle: string, inserted: string): string {
  const at = text.indexOf(needle);
  if (at < 0) throw new Error(`"${needle}" is not in the text`);
  return text.slice(0, at + needle.length) + inserted + text.slice(at + needle.length);
}

// Real-world notes; each is loaded, and then edited once by typing "!" after `needle`.
const corpus: { name: string; text: string; needle: string; edited?: string }[] = [
  {
    name: "wiki links",
    text: "See [[Project Alpha]] and [[Beta|alias]].\n\nNext line about [[Gamma#Section]]\n",
    needle: "Next line",
  },
  { name: "tags", text: "#tag at start\n\nMiddle #tag2 and #3 and #a/b\n", needle: "Middle" },
  {
    name: "task lists",
    text: "- [ ] first [[A]]\n- [x] second #t\n- [ ] third\n",
    needle: "second",
  },
  {
    name: "nested lists, four-space indent",
    text: "- one\n    - two\n        - three [[x]]\n- four\n",
    needle: "three",
  },
  { name: "star bullets", text: "* a\n* b [[x]]\n  + c\n", needle: "a" },
  { name: "ordered list numbered by ones", text: "1. a\n1. b\n1. c\n", needle: "b" },
  { name: "ordered list with parentheses", text: "1) a\n2) b #t\n", needle: "b" },
  {
    name: "table",
    text: "| Name | Value |\n|------|------:|\n| a | [[x]] |\n| b | 2 |\n",
    needle: "b",
  },
  {
    name: "code fences and indented code",
    text: "```js\nconst a = [[x]]; // #not-a-tag\n```\n\n~~~\ntilde\n~~~\n\n    indented\n\nAfter\n",
    needle: "After",
  },
  {
    name: "edit inside a tilde fence",
    text: "~~~python\nx = 1  # comment\n~~~\n",
    needle: "x = 1",
  },
  {
    name: "front-matter-like lines in the body",
    text: "---\ntitle: not front matter\n---\n\nkey: value\n---\n\nText\n",
    needle: "Text",
  },
  {
    name: "HTML",
    text: '<div class="x">\n  <b>bold</b>\n</div>\n\nInline <span>html</span> here\n\n<!-- comment -->\n',
    needle: "here",
  },
  {
    name: "bare URLs",
    text: "Visit https://example.com/p?q=1&r=2 and www.example.org.\n\nMail me@example.com\n",
    needle: "Visit",
  },
  {
    name: "CRLF text",
    text: "Line one\r\n\r\n- [ ] item\r\n- item [[two]]\r\n",
    needle: "Line one",
  },
  {
    name: "CRLF list item",
    text: "Line one\r\n\r\n- [ ] item\r\n- other [[two]]\r\n",
    needle: "other",
  },
  { name: "emoji", text: "Party 🎉 time 👩‍👩‍👧\n\n- ✅ done\n", needle: "time" },
  { name: "right-to-left text", text: "שלום עולם\n\nمرحبا بالعالم #وسم\n", needle: "שלום" },
  { name: "block quote", text: "> quote [[x]]\n> #tag\n\nafter\n", needle: "quote" },
  {
    name: "emphasis markers",
    text: "*a* _b_ **c** __d__ ~~e~~ `f`\n\nPlain\n",
    needle: "Plain",
  },
  {
    name: "escapes the user wrote",
    text: "\\*not emphasis\\* and 1\\. not a list, \\[\\[not a link]]\n",
    needle: "and",
  },
  {
    name: "reference links",
    text: 'A [ref] link.\n\n[ref]: https://x.y "T"\n\nEnd\n',
    needle: "End",
  },
  { name: "hard breaks", text: "two spaces  \nbackslash\\\nthird\n", needle: "third" },
  { name: "headings", text: "Setext\n======\n\n# ATX closed #\n\n## Two\n", needle: "Two" },
  { name: "extra blank lines", text: "\n\nA\n\n\n\nB\n\n\n", needle: "B" },
  { name: "no final line break", text: "just text", needle: "just" },
  { name: "entities", text: "AT&amp;T &copy; 2024\n\nnext\n", needle: "next" },
];

describe("writing an edited note back onto its source", () => {
  it.each(corpus)("$name: unchanged without an edit", async ({ text }) => {
    const editor = await openEditor(text);
    expect(new MarkdownSource(editor.codec, text).write(editor.view.state.doc)).toBe(text);
    // An edit that is taken back reports nothing.
    const at = firstTextPosition(editor.view.state.doc);
    editor.view.dispatch(editor.view.state.tr.insertText("x", at));
    editor.view.dispatch(editor.view.state.tr.delete(at, at + 1));
    expect(editor.flush()).toBeUndefined();
    await editor.destroy();
  });

  it.each(corpus)(
    "$name: one edit changes only the edited line",
    async ({ text, needle, edited }) => {
      const editor = await openEditor(text);
      typeAfter(editor.view, needle, "!");
      const written = editor.flush();
      expect(written).toBe(edited ?? insertAfter(text, needle, "!"));
      expect(editor.codec.canonicalOf(written!)).toBe(meaning(editor.codec, editor.view.state.doc));
      await editor.destroy();
    },
  );
});

describe("typed text reaches the file as typed", () => {
  const phrase = "Para [[Wiki L]] then https://w.example";
  const visit =
    "Visit https://example.com/path?a=1&b=2_c or www.example.org and <https://angle.example/x>.\n";
  it.each<[string, string, (view: Awaited<ReturnType<typeof openEditor>>["view"]) => void, string]>(
    [
      [
        "a phrase with a link and an address in an empty note",
        "",
        (view) => typeText(view, phrase),
        phrase,
      ],
      [
        "the phrase as a new paragraph",
        "Start\n",
        (view) => {
          placeCursor(view, view.state.doc.content.size - 1);
          pressKey(view, "Enter");
          typeText(view, phrase);
        },
        `Start\n\n${phrase}\n`,
      ],
      [
        "an address in one list item keeps the links of the others",
        "- a [[X]]\n- b #t\n",
        (view) => typeAfter(view, "b", " https://w.example"),
        "- a [[X]]\n- b https://w.example #t\n",
      ],
      [
        "a phrase pasted over a selection",
        "Some words here\n",
        (view) => {
          const end = positionAfter(view.state.doc, "Some words");
          view.dispatch(view.state.tr.insertText("see https://x.example/a_b now", end - 10, end));
        },
        "see https://x.example/a_b now here\n",
      ],
      [
        "tags, snake_case and a*b",
        "Note\n",
        (view) => typeAfter(view, "Note", " #tag snake_case a*b [[L]]"),
        "Note #tag snake_case a*b [[L]]\n",
      ],
      [
        "typing after Visit keeps both autolink forms",
        visit,
        (view) => typeAfter(view, "Visit", "ing"),
        visit.replace("Visit", "Visiting"),
      ],
      [
        "typing at the end of a bare address",
        visit,
        (view) => typeAfter(view, "example.org", " x"),
        visit.replace("www.example.org", "[www.example.org x](http://www.example.org)"),
      ],
      [
        "typing at the end of a closed heading",
        "# ATX closed #\n",
        (view) => typeAfter(view, "closed", "!"),
        "# ATX closed! #\n",
      ],
      [
        "an escape the user wrote stays",
        "AT&amp;T \\*x\\* end\n",
        (view) => typeAfter(view, "end", "s"),
        "AT&amp;T \\*x\\* ends\n",
      ],
    ],
  )("%s", async (_name, text, edit, expected) => {
    const editor = await openEditor(text);
    edit(editor.view);
    expect(editor.flush()).toBe(expected);
    await editor.destroy();
  });
});

function firstTextPosition(doc: ProseNode): number {
  let found = -1;
  doc.descendants((node, pos) => {
    if (found < 0 && node.isTextblock) found = pos + 1;
    return found < 0;
  });
  return found;
}

const note =
  "# Plan\n\nIntro with [[Project Alpha]] and #tag.\n\n" +
  "* [ ] call [[Bob]]\n* [ ] write #draft\n\n" +
  "| a | b |\n|---|---|\n| 1 | [[x]] |\n\nSee https://example.com\n";

describe("structural edits keep the rest of the note", () => {
  it.each<[string, (view: Awaited<ReturnType<typeof openEditor>>["view"]) => void, string]>([
    [
      "ticking a task",
      (view) => {
        const pos = positionAfter(view.state.doc, "write");
        const $pos = view.state.doc.resolve(pos);
        const item = $pos.before($pos.depth - 1);
        view.dispatch(view.state.tr.setNodeAttribute(item, "checked", true));
      },
      note.replace("* [ ] write", "* [x] write"),
    ],
    [
      "a new task item",
      (view) => {
        placeCursor(view, positionAfter(view.state.doc, "call [[Bob]]"));
        pressKey(view, "Enter");
        typeText(view, "email [[Carol]]");
      },
      note.replace("* [ ] call [[Bob]]\n", "* [ ] call [[Bob]]\n* [ ] email [[Carol]]\n"),
    ],
    [
      "a new paragraph at the end",
      (view) => {
        placeCursor(view, view.state.doc.content.size - 1);
        pressKey(view, "Enter");
        typeText(view, "Done #tag");
      },
      note.replace(/\n$/, "\n\nDone #tag\n"),
    ],
    [
      "an empty paragraph is not written",
      (view) => {
        placeCursor(view, view.state.doc.content.size - 1);
        pressKey(view, "Enter");
        typeText(view, "x");
        const end = view.state.selection.from;
        view.dispatch(view.state.tr.delete(end - 1, end));
      },
      note,
    ],
    [
      "a paragraph split in two",
      (view) => {
        placeCursor(view, positionAfter(view.state.doc, "Intro wi"));
        pressKey(view, "Enter");
      },
      note.replace("Intro with", "Intro wi\n\nth"),
    ],
    [
      "a deleted paragraph",
      (view) => {
        const from = positionAfter(view.state.doc, "Intro") - "Intro".length;
        const $from = view.state.doc.resolve(from);
        view.dispatch(view.state.tr.delete($from.before(), $from.after()));
      },
      note.replace("Intro with [[Project Alpha]] and #tag.\n\n", ""),
    ],
    [
      "an edited table cell",
      (view) => typeAfter(view, "1", "0"),
      note.replace("| 1 | [[x]] |", "| 10 | [[x]] |"),
    ],
    [
      "a new list right after a list keeps the two apart",
      (view) => {
        const { bullet_list: list, list_item: item, paragraph } = view.state.schema.nodes;
        const $end = view.state.doc.resolve(positionAfter(view.state.doc, "write #draft"));
        const other = list.create(
          null,
          item.create(null, paragraph.create(null, view.state.schema.text("other"))),
        );
        view.dispatch(view.state.tr.insert($end.after(1), other));
      },
      note.replace("* [ ] write #draft\n", "* [ ] write #draft\n\n- other\n"),
    ],
    [
      '"[]" and a space start a task list',
      (view) => {
        placeCursor(view, view.state.doc.content.size - 1);
        pressKey(view, "Enter");
        typeText(view, "[] buy milk");
      },
      note.replace(/\n$/, "\n\n* [ ] buy milk\n"),
    ],
  ])("%s", async (_name, edit, expected) => {
    const editor = await openEditor(note);
    edit(editor.view);
    const written = editor.flush() ?? note;
    expect(written).toBe(expected);
    expect(editor.codec.canonicalOf(written)).toBe(meaning(editor.codec, editor.view.state.doc));
    await editor.destroy();
  });

  it("writes a first text into an empty note and nothing for an emptied one", async () => {
    const empty = await openEditor("");
    typeText(empty.view, "hello [[World]]");
    expect(empty.flush()).toBe("hello [[World]]");
    await empty.destroy();

    const full = await openEditor("only [[this]]\n");
    full.view.dispatch(full.view.state.tr.delete(1, full.view.state.doc.content.size - 1));
    expect(full.flush()).toBe("");
    await full.destroy();
  });
});

describe("random edits", () => {
  const notes = [
    "See [[Project Alpha]] and [[Beta|alias]].\n\nNext line about [[Gamma#Section]] #tag\n\n" +
      "- [ ] first [[A]]\n- [x] second #t\n    - nested *em*\n\n1. a\n2. b\n\n" +
      "| Name | Value |\n|------|------:|\n| a | [[x]] |\n\n```js\nconst a = 1;\n```\n\n" +
      "> quote #x\n\nhttps://example.com/a and www.b.org\n",
    "Line one\r\n\r\n- [ ] item [[a]]\r\n- other #t\r\n\r\n> q\r\n",
    "* a\n* b [[x]]\n  + c\n\n---\n\nSetext\n===\n\n<div>x</div>\n\nA [ref] link.\n\n[ref]: https://x.y\n",
  ];
  // Characters that mean something in Markdown, typed anywhere.
  const typed = ["[", "]", "[[", "]]", "#", "*", "_", "`", "\\", "<", ">", "!", "|", "-", " "];
  typed.push("a", "1", ".", ")", "~", "&", "(", "=", "+");

  // Forty editor sessions per note: heavy work, given room on busy machines.
  it.each(notes.map((note, index) => [index, note] as const))(
    "what is written reads back as what the library itself would write (note %i)",
    { timeout: 180_000 },
    async (index, note) => {
      let seed = 7 + index;
      const random = () => {
        seed = (seed * 1103515245 + 12345) & 0x7fffffff;
        return seed / 0x7fffffff;
      };
      const mismatches: string[] = [];
      for (let round = 0; round < 40; round++) {
        const editor = await openEditor(note);
        const { view, codec } = editor;
        const positions: number[] = [];
        view.state.doc.descendants((node, pos) => {
          if (node.isText) for (let i = 0; i <= node.text!.length; i++) positions.push(pos + i);
          return true;
        });
        for (let edit = 0; edit < 3; edit++) {
          const pos = positions[Math.floor(random() * positions.length)];
          if (
            pos > view.state.doc.content.size - 1 ||
            !view.state.doc.resolve(pos).parent.inlineContent
          )
            continue;
          placeCursor(view, pos);
          if (random() < 0.7) typeText(view, typed[Math.floor(random() * typed.length)]);
          else if (view.state.doc.resolve(pos).parentOffset > 0)
            view.dispatch(view.state.tr.delete(pos - 1, pos));
        }
        const written = editor.flush();
        const library = codec.canonicalOf(meaning(codec, view.state.doc));
        if (written !== undefined && codec.canonicalOf(written) !== library)
          mismatches.push(written);
        await editor.destroy();
      }
      expect(mismatches).toEqual([]);
    },
  );
});
