import { i18n } from "../i18n/i18n";
import { formatRelativeDate, isPastDay } from "./dates";

/** More texts than a vault's tasks carry dates; past it the words start afresh. */
const MOST_TEXTS = 4096;

/**
 * The words of each date text for the local day and language they were worded on. A board or
 * a week shows hundreds of dates and renders them again on every change of the list, while the
 * words of a text change only with the day or the language. It caches a pure function, so it
 * holds no state of the window's.
 */
let cache: {
  day: number;
  language: string;
  words: Map<string, string>;
  past: Map<string, boolean>;
} | null = null;

/** The cache of the present day and language, made afresh when either has changed. */
function cacheOfNow(now: Date) {
  const day = now.getFullYear() * 10000 + now.getMonth() * 100 + now.getDate();
  const language = i18n.language;
  if (
    cache === null ||
    cache.day !== day ||
    cache.language !== language ||
    cache.words.size >= MOST_TEXTS ||
    cache.past.size >= MOST_TEXTS
  )
    cache = { day, language, words: new Map(), past: new Map() };
  return cache;
}

/** `formatRelativeDate` against the present day, each text worded once per day and language. */
export function formatRelativeDateCached(text: string): string {
  const now = new Date();
  const { words } = cacheOfNow(now);
  let worded = words.get(text);
  if (worded === undefined) {
    worded = formatRelativeDate(text, now);
    words.set(text, worded);
  }
  return worded;
}

/** `isPastDate` against the present day (by `isPastDay`), each text compared with the day once. */
export function isPastDateCached(text: string): boolean {
  const now = new Date();
  const { past } = cacheOfNow(now);
  let answer = past.get(text);
  if (answer === undefined) {
    answer = isPastDay(text, now);
    past.set(text, answer);
  }
  return answer;
}
