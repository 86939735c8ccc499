/**
 * A note's text as the vault compares it, and the base a body update carries: the token of the
 * text an edit was made from, which the vault checks against the file before it writes, so that
 * a keystroke never lands over a change made elsewhere that the page has not loaded yet. The
 * native side computes the same token (XXH32, seed 0, over the UTF-8 bytes of the normalised
 * text, as 8 lower-case hexadecimal digits).
 */
import { xxHash32 } from "js-xxhash";

const LINE_FEED = 10;

/** Text as the vault gives it back: line feeds only, none at either end. */
export function normaliseBody(text: string): string {
  // Called on every keystroke with the whole note: no pattern scans a text that needs nothing.
  const unix = text.includes("\r") ? text.replace(/\r\n?/g, "\n") : text;
  let start = 0;
  let end = unix.length;
  while (start < end && unix.charCodeAt(start) === LINE_FEED) start++;
  while (end > start && unix.charCodeAt(end - 1) === LINE_FEED) end--;
  return start === 0 && end === unix.length ? unix : unix.slice(start, end);
}

/** The token of the text a new body was edited from. */
export function bodyBase(text: string): string {
  return xxHash32(normaliseBody(text), 0).toString(16).padStart(8, "0");
}
