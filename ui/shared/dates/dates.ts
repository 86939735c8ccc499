import { differenceInCalendarDays, format, isValid, startOfDay } from "date-fns";
import { t } from "../i18n/i18n";

const DAY_KEYS = ["sun", "mon", "tue", "wed", "thu", "fri", "sat"] as const;
const MONTH_KEYS = [
  "jan",
  "feb",
  "mar",
  "apr",
  "may",
  "jun",
  "jul",
  "aug",
  "sep",
  "oct",
  "nov",
  "dec",
] as const;

/**
 * Reads a date text. A calendar date "yyyy-MM-dd" is that day at local midnight (the platform
 * parser would take it as UTC midnight, which is the previous day west of Greenwich); any other
 * text goes to the platform parser. The result may be an invalid date.
 */
export function parseDateValue(text: string): Date {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (match) return new Date(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return new Date(text);
}

/** The local calendar day of a date as "yyyy-MM-dd". */
export function toDateValue(date: Date): string {
  return format(date, "yyyy-MM-dd");
}

/** Today's local calendar date as "yyyy-MM-dd". */
export function todayValue(now: Date = new Date()): string {
  return toDateValue(now);
}

/** Whole calendar days from today's local midnight to the date's local midnight. */
export function daysFromToday(date: Date, now: Date = new Date()): number {
  return differenceInCalendarDays(startOfDay(date), startOfDay(now));
}

export function formatShortDate(text: string, now: Date = new Date()): string {
  const date = parseDateValue(text);
  if (!isValid(date)) return text;
  const short = `${date.getDate()} ${t(`dates.months.${MONTH_KEYS[date.getMonth()]}`)}`;
  if (date.getFullYear() === now.getFullYear()) return short;
  return `${short} ${String(date.getFullYear()).slice(-2)}`;
}

export function formatRelativeDate(text: string, now: Date = new Date()): string {
  const date = parseDateValue(text);
  if (!isValid(date)) return text;
  const days = daysFromToday(date, now);
  const weekday = () => t(`dates.days.${DAY_KEYS[date.getDay()]}`);
  if (days === 0) return t("dates.today");
  if (days === 1) return t("dates.tomorrow");
  if (days === -1) return t("dates.yesterday");
  if (days >= -6 && days <= -2) return t("dates.lastDay", { day: weekday() });
  if (days >= 2 && days <= 6) return weekday();
  return formatShortDate(text, now);
}

export function isPastDate(text: string, now: Date = new Date()): boolean {
  const date = parseDateValue(text);
  return isValid(date) && daysFromToday(date, now) < 0;
}

const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;

/**
 * The day of a calendar date text "yyyy-MM-dd" as a count of days, the day `parseDateValue`
 * reads (41 February is 13 March), or null for any other text. Plain arithmetic: a Date's local
 * time conversions cost microseconds each, which adds up over the thousands of dates of a vault.
 */
export function calendarDay(text: string): number | null {
  const match = CALENDAR_DATE.exec(text);
  if (!match) return null;
  return Date.UTC(Number(match[1]), Number(match[2]) - 1, Number(match[3])) / DAY_MS;
}

/** The local calendar day of a date, counted as `calendarDay` counts. */
export const localCalendarDay = (date: Date) =>
  Date.UTC(date.getFullYear(), date.getMonth(), date.getDate()) / DAY_MS;

/**
 * `isPastDate` without date-fns' day arithmetic, for what renders hundreds of dates at once (a
 * board, a week): a calendar date text is compared with today by its `calendarDay`; any other
 * text goes to `isPastDate`.
 */
export function isPastDay(text: string, now: Date = new Date()): boolean {
  const day = calendarDay(text);
  return day === null ? isPastDate(text, now) : day < localCalendarDay(now);
}

export function isTodayDate(text: string, now: Date = new Date()): boolean {
  const date = parseDateValue(text);
  return isValid(date) && daysFromToday(date, now) === 0;
}
