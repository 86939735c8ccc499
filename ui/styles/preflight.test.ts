import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";

const read = (path: string) => readFileSync(resolve(import.meta.dirname, path), "utf8");

describe("our copy of the utility library's base rules", () => {
  it("is the library's file but for the pseudo-elements of its first rule", () => {
    const ours = read("preflight.css");
    const library = read("../node_modules/tailwindcss/preflight.css");
    const body = ours.slice(ours.indexOf("*/\n\n") + 4);
    const universal = "*,\n::after,\n::before,\n";
    const drawn = '*,\n[class*="before:"]::before,\n[class*="after:"]::after,\n';
    expect(library).toContain(universal);
    expect(body).toBe(library.replace(universal, drawn));
  });
});
