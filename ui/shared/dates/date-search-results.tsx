import { format } from "date-fns";
import { useEffect, useMemo, useState } from "react";
import { cn } from "../cn";
import { findDateSuggestions, type DateSuggestion } from "./date-search";

export interface DateSearchResultsProps {
  query: string;
  onDateSelect: (date: Date) => void;
  onSelectionChange?: (index: number) => void;
}

const NEAR_WORDS = new Set(["today", "tomorrow", "yesterday"]);

function secondaryText(suggestion: DateSuggestion): string {
  return NEAR_WORDS.has(suggestion.relativeText)
    ? format(suggestion.date, "d MMM")
    : suggestion.relativeText;
}

/** The suggested days for the date picker's search text, chosen by arrow keys and Enter or by click. */
export function DateSearchResults({
  query,
  onDateSelect,
  onSelectionChange,
}: DateSearchResultsProps) {
  const suggestions = useMemo(() => findDateSuggestions(query, new Date()), [query]);
  const [selection, setSelection] = useState({ query, index: 0 });
  // A new search text moves the highlight back to the first suggestion.
  const index = selection.query === query ? selection.index : 0;
  if (selection.query !== query) setSelection({ query, index: 0 });

  useEffect(() => {
    onSelectionChange?.(index);
  }, [index, onSelectionChange]);

  useEffect(() => {
    if (suggestions.length === 0) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "ArrowDown") {
        event.preventDefault();
        setSelection({ query, index: Math.min(index + 1, suggestions.length - 1) });
      } else if (event.key === "ArrowUp") {
        event.preventDefault();
        setSelection({ query, index: Math.max(index - 1, 0) });
      } else if (event.key === "Enter") {
        event.preventDefault();
        onDateSelect(suggestions[index].date);
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [suggestions, index, query, onDateSelect]);

  if (suggestions.length === 0) return <div className="dp-search-empty">No dates found</div>;

  return (
    <div
      id="datepicker-search-results"
      role="listbox"
      aria-label="Search results"
      className="dp-search-results"
    >
      {suggestions.map((suggestion, i) => (
        <button
          key={suggestion.date.getTime()}
          type="button"
          role="option"
          id={`search-result-${i}`}
          aria-selected={i === index}
          aria-label={`${suggestion.label}, ${format(suggestion.date, "EEEE, MMMM d, yyyy")}`}
          className={cn("dp-search-item", i === index && "dp-search-item--selected")}
          onClick={() => onDateSelect(suggestion.date)}
        >
          <span>{suggestion.label}</span>
          <span className="dp-search-item-secondary">{secondaryText(suggestion)}</span>
        </button>
      ))}
    </div>
  );
}
