// What writing a note back costs against the library's own serializer, on a long note (about
// 2,000 lines). Run with `npx vitest bench --run editor/markdown-source.bench.ts` (or `make bench`).
import type { Node as ProseNode } from "@milkdown/kit/prose/model";
import { bench, describe } from "vitest";
import { openEditor } from "../test/prosemirror";
import { MarkdownSource } from "./markdown-source";

function longNote(sections: number): string {
  const parts: string[] = [];
  for (let i = 0; i < sections; i++) {
    parts.push(
      `## Section ${i}`,
      `Notes about [[Project ${i}]] with #tag${i % 7} and a link to https://example.com/${i}.`,
      `- [ ] task ${i} for [[Person ${i % 13}]]\n- [x] done ${i}\n    - nested ${i}`,
      `| key | value |\n|-----|-------|\n| ${i} | [[Ref ${i}]] |`,
      "```\ncode " + i + "\n```",
    );
  }
  return parts.join("\n\n") + "\n";
}

const text = longNote(220);
const editor = await openEditor(text);
const { codec, view } = editor;
const nodes: ProseNode[] = [];
view.state.doc.forEach((node) => nodes.push(node));
const source = new MarkdownSource(codec, text, view.state.doc);
source.write(view.state.doc);

// Each run edits another paragraph, as typing in a long note would.
let round = 0;
const editedDoc = () => {
  const paragraphs: number[] = [];
  view.state.doc.forEach((node, offset) => {
    if (node.type.name === "paragraph") paragraphs.push(offset + 1);
  });
  const at = paragraphs[round++ % paragraphs.length];
  return view.state.apply(view.state.tr.insertText("x", at)).doc;
};

describe(`a note of ${text.split("\n").length} lines`, () => {
  bench("library serializer, whole note", () => {
    codec.serialize(nodes);
  });
  bench("write back after one edit", () => {
    source.write(editedDoc());
  });
  // The editor's own reading of the note, which the source shares when the editor opens.
  bench("editor library parser, whole note", () => {
    codec.parseNodes(text);
  });
});
