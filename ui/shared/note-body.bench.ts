// What the base of a body update costs on each keystroke of a long note (about 35 KB), against
// what the same keystroke already pays to put the update into its message. Run with
// `npx vitest bench --run shared/note-body.bench.ts`.
import { bench, describe } from "vitest";
import { bodyBase } from "./note-body";

const line = "Notes with [[Links]], #tags, https://example.com/x and ünïcode 🙂.\n";
const note = line.repeat(Math.ceil(35_000 / line.length));
// Each run another flat text, as the editor gives one per keystroke.
const texts = Array.from({ length: 64 }, (_, i) => (note + i).split("").join(""));
let next = 0;

describe("a body update's base, 35 KB note", () => {
  bench("message of the update (floor)", () => {
    JSON.stringify({ id: "0123456789abcdef", body: texts[next++ % texts.length] });
  });
  bench("base of the update", () => {
    bodyBase(texts[next++ % texts.length]);
  });
});
