import { isValid } from "date-fns";
import type { ReactNode } from "react";
import { cn } from "../cn";
import { useOpenState } from "../ui/use-open-state";
import { DatePickerPopover } from "./date-picker-popover";
import { formatShortDate, parseDateValue, toDateValue } from "./dates";

export type DateButtonVariant = "scheduled" | "due" | "defer";

export interface DateButtonProps {
  icon?: ReactNode;
  /** A "yyyy-MM-dd" text, or none. */
  value?: string | null;
  /** The committed day as "yyyy-MM-dd", or null for a cleared date. */
  onChange: (value: string | null) => void;
  /** The date's name: "Scheduled", "Due" or "Defer". */
  tooltip: string;
  variant: DateButtonVariant;
  align?: "start" | "center" | "end";
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
  className?: string;
}

const variantClasses: Record<DateButtonVariant, { empty: string; set: string }> = {
  scheduled: {
    empty: "text-muted-foreground bg-muted/50 hover:bg-muted",
    set: "text-muted-foreground bg-muted hover:bg-muted/80",
  },
  due: {
    empty: "text-destructive/70 bg-destructive/5 hover:bg-destructive/10",
    set: "text-destructive bg-destructive/10 hover:bg-destructive/15",
  },
  defer: {
    empty: "text-status-icebox/70 bg-status-icebox/5 hover:bg-status-icebox/10",
    set: "text-status-icebox bg-status-icebox/10 hover:bg-status-icebox/15",
  },
};

/** A readable date text as a day, else null (the picker then starts on today). */
export function pickerDay(value: string | null | undefined): Date | null {
  if (!value) return null;
  const day = parseDateValue(value);
  return isValid(day) ? day : null;
}

/**
 * A small button with a task's scheduled, due or defer date in short form (or the date's name
 * without one) that opens the date picker. Only a commit changes the date.
 */
export function DateButton({
  icon,
  value,
  onChange,
  tooltip,
  variant,
  align = "end",
  open,
  onOpenChange,
  className,
}: DateButtonProps) {
  const [isOpen, setOpen] = useOpenState(open, onOpenChange);
  const classes = variantClasses[variant];
  return (
    <DatePickerPopover
      open={isOpen}
      onOpenChange={setOpen}
      value={pickerDay(value)}
      placeholder={tooltip}
      showClearButton={Boolean(value)}
      onCommit={(day) => {
        onChange(day ? toDateValue(day) : null);
        setOpen(false);
      }}
      align={align}
      triggerTitle={tooltip}
      triggerClassName={cn(
        "inline-flex h-6 min-w-0 items-center gap-1 rounded-md px-2 text-2xs font-medium whitespace-nowrap transition-colors outline-none focus-visible:ring-2 focus-visible:ring-ring/50 [&_svg]:size-3 [&_svg]:shrink-0",
        value ? classes.set : classes.empty,
        className,
      )}
    >
      {icon}
      <span className="truncate">{value ? formatShortDate(value) : tooltip}</span>
    </DatePickerPopover>
  );
}
