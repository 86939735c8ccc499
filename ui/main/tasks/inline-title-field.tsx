import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { cn } from "../../shared/cn";

/**
 * How an edit ended: by Enter or Escape in the field (the list takes the focus back), or by the
 * field losing the focus to `nextFocus` (null: to nothing).
 */
export type EditEnd = { by: "key" } | { by: "blur"; nextFocus: Element | null };

export interface InlineTitleFieldProps {
  title: string;
  placeholder: string;
  label: string;
  className?: string;
  /** The trimmed text, only when it differs from the title. */
  onTitleChange: (title: string) => void;
  /** After a kept edit (Enter, or the focus leaving), before it ends. */
  onCommitted?: (by: "enter" | "blur") => void;
  onEndEdit: (end: EditEnd) => void;
}

/**
 * The one-line field of a row's title, mounted for one edit: it starts from the current title
 * with its text selected, neither cancelled nor with a focus loss to ignore, whatever ended the
 * edit before. Enter keeps the text, Escape restores the title, leaving the field keeps it.
 */
export function InlineTitleField({
  title,
  placeholder,
  label,
  className,
  onTitleChange,
  onCommitted,
  onEndEdit,
}: InlineTitleFieldProps) {
  const [text, setText] = useState(title);
  const fieldRef = useRef<HTMLInputElement>(null);
  // Enter and Escape end the edit themselves; the focus loss that follows them is not an end.
  const ended = useRef(false);

  useLayoutEffect(() => {
    fieldRef.current?.focus({ preventScroll: true });
    fieldRef.current?.select();
  }, []);

  const commit = () => {
    const trimmed = text.trim();
    if (trimmed !== title) onTitleChange(trimmed);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    // Keys typed into the title reach neither the list nor the window's shortcuts.
    event.stopPropagation();
    if (event.key === "Enter") {
      event.preventDefault();
      ended.current = true;
      commit();
      onCommitted?.("enter");
      onEndEdit({ by: "key" });
    } else if (event.key === "Escape") {
      event.preventDefault();
      ended.current = true;
      setText(title);
      onEndEdit({ by: "key" });
    }
  };

  return (
    <input
      ref={fieldRef}
      type="text"
      value={text}
      placeholder={placeholder}
      aria-label={label}
      className={cn("min-w-0 flex-1 border-0 bg-transparent p-0 text-sm outline-none", className)}
      onChange={(event) => setText(event.target.value)}
      onKeyDown={onKeyDown}
      onKeyUp={(event) => event.stopPropagation()}
      onBlur={(event) => {
        if (ended.current) return;
        ended.current = true;
        commit();
        onCommitted?.("blur");
        onEndEdit({ by: "blur", nextFocus: event.relatedTarget as Element | null });
      }}
    />
  );
}
