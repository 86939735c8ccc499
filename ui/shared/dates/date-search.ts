import * as chrono from "chrono-node";
import { format, startOfDay } from "date-fns";
import { daysFromToday } from "./dates";

export interface DateSuggestion {
  label: string;
  date: Date;
  relativeText: string;
}

const UNITS = ["day", "days", "week", "weeks", "month", "months", "year", "years"];
const WEEKDAYS = ["monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"];
const DAY_WORDS = ["today", "tomorrow", "yesterday"];
const SHORT_UNITS: Record<string, string> = { d: "days", w: "weeks", m: "months", y: "years" };
const MAX_SUGGESTIONS = 5;

export function editDistance(a: string, b: string): number {
  let previous = Array.from({ length: b.length + 1 }, (_, j) => j);
  for (let i = 1; i <= a.length; i++) {
    const current = [i];
    for (let j = 1; j <= b.length; j++) {
      const replace = previous[j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1);
      current[j] = Math.min(previous[j] + 1, current[j - 1] + 1, replace);
    }
    previous = current;
  }
  return previous[b.length];
}

function unitCompletions(prefix: string, word: string): string[] {
  const byPrefix = UNITS.filter((unit) => unit.startsWith(word));
  const units =
    byPrefix.length > 0 || word.length < 3
      ? byPrefix
      : UNITS.filter((unit) => editDistance(unit, word) <= 1);
  return units.map((unit) => `${prefix} ${unit}`);
}

/** The phrases handed to the parser for one query: the query itself, then completions and near misses. */
export function buildCandidates(query: string): string[] {
  const candidates = [query];
  const q = query.toLowerCase().trim();
  let match: RegExpExecArray | null;

  if ((match = /^(\d+)\s+(\w+)$/.exec(q))) candidates.push(...unitCompletions(match[1], match[2]));

  if ((match = /^in\s+(\d+)\s*(\w*)$/.exec(q))) {
    const [, n, word] = match;
    if (word) candidates.push(...unitCompletions(`in ${n}`, word));
    else candidates.push(`in ${n} days`, `in ${n} weeks`, `in ${n} months`);
  }

  if ((match = /^(next|last)\s+(\w+)$/.exec(q))) {
    const [, direction, word] = match;
    for (const name of [...WEEKDAYS, "week", "month", "year"]) {
      if (name.startsWith(word) || editDistance(name, word) <= 1)
        candidates.push(`${direction} ${name}`);
    }
  }

  for (const name of [...DAY_WORDS, ...WEEKDAYS]) {
    if ((name.startsWith(q) && name !== q) || (q.length >= 3 && editDistance(name, q) <= 1))
      candidates.push(name);
  }

  if (/^\d+$/.test(q)) candidates.push(`${q} days`, `${q} weeks`, `${q} months`);

  if ((match = /^([+-]?)(\d+)([dwmy])$/.exec(q))) {
    const [, sign, n, letter] = match;
    const unit = SHORT_UNITS[letter];
    if (sign === "-") candidates.push(`${n} ${unit} ago`);
    else candidates.push(`in ${n} ${unit}`, `${n} ${unit}`);
  }

  return [...new Set(candidates)];
}

function lastWord(text: string): string {
  const words = text.split(/\s+/);
  return words[words.length - 1];
}

function unitBonus(candidate: string): number {
  const match = /(\d+)\s+(days?|weeks?|months?|years?)\b/i.exec(candidate);
  if (!match) return 0;
  const n = Number(match[1]);
  const unit = match[2].toLowerCase().replace(/s$/, "");
  if (unit === "day" && n >= 1 && n <= 7) return 15;
  if (unit === "week" && n >= 1 && n <= 4) return 12;
  if (unit === "month" && n >= 1 && n <= 12) return 10;
  if (unit === "year" && n >= 1 && n <= 5) return 8;
  return 0;
}

function nearnessBonus(days: number): number {
  if (days === 1) return 20;
  if (days === 0) return 15;
  if (days >= 2 && days <= 7) return 10;
  return 0;
}

/** The score of a candidate phrase for a query and the day the parser found in it. */
export function scoreCandidate(query: string, candidate: string, date: Date, now: Date): number {
  const q = query.toLowerCase().trim();
  const c = candidate.toLowerCase().trim();
  let score = 50;
  if (q === c) {
    score += 100;
  } else {
    const qWord = lastWord(q);
    const cWord = lastWord(c);
    if (cWord.startsWith(qWord)) score += (40 * qWord.length) / cWord.length;
    else score -= 15 * editDistance(qWord, cWord);
  }
  return score + unitBonus(c) + nearnessBonus(daysFromToday(date, now));
}

export function relativeText(days: number): string {
  if (days === 0) return "today";
  if (days === 1) return "tomorrow";
  if (days === -1) return "yesterday";
  return days > 1 ? `in ${days} days` : `${-days} days ago`;
}

function suggestionLabel(date: Date, matchedText: string, days: number): string {
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  if (days === -1) return "Yesterday";
  if (/next/i.test(matchedText)) return format(date, "EEEE");
  return format(date, "EEE d MMM");
}

/** At most five suggested days for what the user typed, best first. */
export function findDateSuggestions(query: string, now: Date = new Date()): DateSuggestion[] {
  if (query.trim() === "") return [];
  const best = new Map<number, { score: number; date: Date; text: string }>();
  for (const candidate of buildCandidates(query)) {
    for (const result of chrono.en.casual.parse(candidate, now, { forwardDate: true })) {
      const date = result.start.date();
      const score = scoreCandidate(query, candidate, date, now);
      const key = startOfDay(date).getTime();
      const kept = best.get(key);
      // Replacing a value keeps the day's place in the map, which is the order of first finding.
      if (!kept || score > kept.score) best.set(key, { score, date, text: result.text });
    }
  }
  return [...best.values()]
    .sort((a, b) => b.score - a.score)
    .slice(0, MAX_SUGGESTIONS)
    .map(({ date, text }) => {
      const days = daysFromToday(date, now);
      return { date, label: suggestionLabel(date, text, days), relativeText: relativeText(days) };
    });
}
