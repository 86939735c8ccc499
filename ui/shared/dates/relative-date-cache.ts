import { i18n } from "../i18n/i18n";
import { formatRelativeDate } from "./dates";

/** More texts than a vault's tasks carry dates; past it the words start afresh. */
const MOST_TEXTS = 4096;

/**
 * The words of each date text for the local day and language they were worded on. A board or
 * a week shows hundreds of dates and renders them again on every change of the list, while the
 * words of a text change only with the day or the language. It caches a pure function, so it
 * holds no state of the window's.
 */
let cache: { day: number; language: string; words: Map<string, string> } | null = null;

/** `formatRelativeDate` against the present day, each text worded once per day and language. */
export function formatRelativeDateCached(text: string): string {
  const now = new Date();
  const day = now.getFullYear() * 10000 + now.getMonth() * 100 + now.getDate();
  const language = i18n.language;
  if (
    cache === null ||
    cache.day !== day ||
    cache.language !== language ||
    cache.words.size >= MOST_TEXTS
  )
    cache = { day, language, words: new Map() };
  let words = cache.words.get(text);
  if (words === undefined) {
    words = formatRelativeDate(text, now);
    cache.words.set(text, words);
  }
  return words;
}
