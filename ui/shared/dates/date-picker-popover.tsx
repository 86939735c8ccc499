import type { ReactNode } from "react";
import { cn } from "../cn";
import { lazyPart } from "../lazy-part";
import { keepInside } from "../ui/events";

export interface DatePickerPopoverProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The day the picker starts on; today without one. */
  value: Date | null;
  placeholder: string;
  showClearButton: boolean;
  /** A committed day (the start of that local day), or null for "Clear". */
  onCommit: (day: Date | null) => void;
  align?: "start" | "center" | "end";
  triggerClassName?: string;
  triggerTitle?: string;
  triggerLabel?: string;
  /** What the trigger shows. */
  children: ReactNode;
}

/**
 * A trigger that opens the date picker in a pop-up; Escape and an outside click close it. The
 * pop-up's code (the picker, its date parsing and the pop-up library) loads on first use or once
 * the start-up preloads it; until then the trigger is a plain button that asks to open.
 */
export const DatePickerPopover = lazyPart<DatePickerPopoverProps>(
  () => import("./date-picker-popup").then((m) => m.DatePickerPopup),
  ({ onOpenChange, triggerClassName, triggerTitle, triggerLabel, children }) => (
    <button
      type="button"
      data-slot="popover-trigger"
      aria-haspopup="dialog"
      aria-expanded={false}
      className={cn("cursor-pointer", triggerClassName)}
      title={triggerTitle}
      aria-label={triggerLabel}
      onClick={(event) => {
        keepInside(event);
        onOpenChange(true);
      }}
      onDoubleClick={keepInside}
      onPointerDown={keepInside}
    >
      {children}
    </button>
  ),
);
