import { startOfDay } from "date-fns";
import { X } from "lucide-react";
import { useEffect, useId, useRef, useState, type KeyboardEvent } from "react";
import { CalendarGrid } from "./calendar-grid";
import { DateSearchResults } from "./date-search-results";
import { toDateValue } from "./dates";
import { dayForKey } from "./week-grid";

export interface DatePickerProps {
  /** The day to start on; today without one. */
  value?: Date | null;
  /** Each newly selected day (the start of that local day); null on "Clear". */
  onChange?: (day: Date | null) => void;
  /** A committed day (the start of that local day); null on "Clear". */
  onCommit?: (day: Date | null) => void;
  placeholder?: string;
  showClearButton?: boolean;
}

interface Selection {
  day: Date;
  byKey: boolean;
}

/**
 * A search field over an endlessly scrolling week grid. With an empty field the keys move the
 * selected day and Enter commits it; typed text switches to the date search, whose results own
 * the arrow keys and Enter from then on.
 */
export function DatePicker({
  value,
  onChange,
  onCommit,
  placeholder = "When",
  showClearButton = false,
}: DatePickerProps) {
  const [selection, setSelection] = useState<Selection>(() => ({
    day: startOfDay(value ?? new Date()),
    byKey: false,
  }));
  const [search, setSearch] = useState("");
  const [resultIndex, setResultIndex] = useState(0);
  const inputRef = useRef<HTMLInputElement>(null);
  const instructionsId = useId();
  const searching = search.length > 0;

  useEffect(() => {
    inputRef.current?.focus();
  }, []);

  const select = (day: Date, byKey: boolean) => {
    setSelection({ day, byKey });
    onChange?.(day);
  };

  const finish = (day: Date | null) => {
    onChange?.(day);
    onCommit?.(day);
    setSearch("");
    inputRef.current?.focus();
  };

  const commit = (date: Date) => {
    const day = startOfDay(date);
    setSelection({ day, byKey: false });
    finish(day);
  };

  const clear = () => {
    setSelection({ day: startOfDay(new Date()), byKey: false });
    finish(null);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (searching) {
      // The results listen on the window for the arrows and Enter.
      if (event.key === "Escape") {
        event.preventDefault();
        setSearch("");
      }
      return;
    }
    if (event.key === "Enter") {
      event.preventDefault();
      commit(selection.day);
      return;
    }
    const day = dayForKey(event.key, selection.day);
    if (day) {
      event.preventDefault();
      select(day, true);
    }
  };

  return (
    <div className="dp-root dp-container">
      <span id={instructionsId} className="dp-sr-only">
        Use arrow keys to navigate dates, Enter to select, or type to search
      </span>
      <div className="dp-input-wrapper">
        <input
          ref={inputRef}
          type="text"
          className="dp-input"
          placeholder={placeholder}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
          onKeyDown={onKeyDown}
          aria-label="Search for a date, or use arrow keys to navigate calendar"
          aria-describedby={instructionsId}
          aria-controls={searching ? "datepicker-search-results" : "datepicker-grid"}
          aria-activedescendant={
            searching ? `search-result-${resultIndex}` : `date-${toDateValue(selection.day)}`
          }
          aria-autocomplete={searching ? "list" : undefined}
          autoComplete="off"
          spellCheck={false}
        />
        {searching && (
          <button
            type="button"
            className="dp-clear-btn"
            aria-label="Clear search"
            onClick={() => {
              setSearch("");
              inputRef.current?.focus();
            }}
          >
            <X className="size-3.5" aria-hidden="true" />
          </button>
        )}
      </div>
      {searching ? (
        <DateSearchResults
          query={search}
          onDateSelect={commit}
          onSelectionChange={setResultIndex}
        />
      ) : (
        <CalendarGrid
          selected={selection.day}
          selectedByKey={selection.byKey}
          onDayClick={commit}
        />
      )}
      {showClearButton && (
        <button type="button" className="dp-clear-date-btn" onClick={clear}>
          Clear
        </button>
      )}
    </div>
  );
}
