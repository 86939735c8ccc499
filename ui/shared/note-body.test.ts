import { describe, expect, it } from "vitest";
import { bodyBase, normaliseBody } from "./note-body";

describe("bodyBase", () => {
  // The vault's own values for the same texts (its tests hold the same table): XXH32 of "" and
  // of "abc" as published, and texts that differ only in what a body write keeps.
  it.each([
    ["", "02cc5d05"],
    ["\n\r\n", "02cc5d05"],
    ["abc", "32d153ff"],
    ["\r\n\nabc\r", "32d153ff"],
  ])("%j is %s", (text, token) => {
    expect(bodyBase(text)).toBe(token);
  });

  it("tells apart texts that differ inside, line breaks included", () => {
    const texts = ["a\nb", "ab", "a\n\nb", "a b", "ä\nb", "a\nb 🙂"];
    expect(new Set(texts.map(bodyBase)).size).toBe(texts.length);
    expect(bodyBase("a\r\nb")).toBe(bodyBase("a\nb"));
  });

  it("hashes the UTF-8 bytes, as the vault reads the file", () => {
    // A hash of the UTF-16 units would differ from the vault's for every non-ASCII text.
    expect(bodyBase("Ünïcode ✓ 🙂\r\nשלום\n")).toBe("e0046660");
    expect(normaliseBody("\n\nNote\r\nline\n\n")).toBe("Note\nline");
  });
});
