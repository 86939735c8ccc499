import { addDays, startOfDay } from "date-fns";
import { useCallback, useEffect, useState } from "react";
import { todayValue } from "./dates";

/**
 * At most this long between two looks at the clock: a timer set for midnight fires late after
 * the machine slept, and the clock or the time zone may change meanwhile.
 */
const RECHECK_MS = 60_000;

function msUntilNextLook(now: Date): number {
  const midnight = startOfDay(addDays(now, 1)).getTime() - now.getTime();
  return Math.max(1, Math.min(midnight, RECHECK_MS));
}

export interface Today {
  /** The local calendar date as "yyyy-MM-dd"; it changes when the day does. */
  today: string;
  /**
   * The date at this moment, for a value about to be written; it also brings `today` up to date
   * when the day has changed before the next look.
   */
  readToday: () => string;
}

/** The current day, followed as it changes (at midnight, after a sleep, on a clock change). */
export function useToday(): Today {
  const [today, setToday] = useState(todayValue);

  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const look = () => {
      setToday(todayValue());
      timer = setTimeout(look, msUntilNextLook(new Date()));
    };
    timer = setTimeout(look, msUntilNextLook(new Date()));
    const onVisible = () => {
      if (document.visibilityState === "visible") setToday(todayValue());
    };
    document.addEventListener("visibilitychange", onVisible);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("visibilitychange", onVisible);
    };
  }, []);

  const readToday = useCallback(() => {
    const now = todayValue();
    setToday(now);
    return now;
  }, []);

  return { today, readToday };
}
