import type { ReactNode } from "react";
import { cn } from "../../shared/cn";
import { pickerDay } from "../../shared/dates/date-button";
import { DatePickerPopover } from "../../shared/dates/date-picker-popover";
import { formatRelativeDate } from "../../shared/dates/dates";

export interface TaskDateButtonProps {
  /** The date text as stored ("yyyy-MM-dd"), or none. */
  date?: string | null;
  icon: ReactNode;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  /** The committed day (the start of that local day), or null for "Clear". */
  onSelect: (day: Date | null) => void;
  canEdit: boolean;
  label: "Scheduled" | "Due";
  isOverdue?: boolean;
}

const base =
  "inline-flex h-5 items-center gap-1 rounded-sm text-2xs font-medium whitespace-nowrap outline-none [&_svg]:size-3 [&_svg]:shrink-0";

/** A task item's scheduled or due date in relative words, opening the date picker. */
export function TaskDateButton({
  date,
  icon,
  open,
  onOpenChange,
  onSelect,
  canEdit,
  label,
  isOverdue = false,
}: TaskDateButtonProps) {
  if (!date && !canEdit) return null;

  if (!date) {
    return (
      <DatePickerPopover
        open={open}
        onOpenChange={onOpenChange}
        value={null}
        placeholder={label}
        showClearButton={false}
        onCommit={onSelect}
        triggerTitle={label}
        triggerLabel={label}
        triggerClassName={cn(
          base,
          "text-muted-foreground/40 hover:text-foreground focus-visible:text-foreground transition-colors",
        )}
      >
        {icon}
      </DatePickerPopover>
    );
  }

  const text = formatRelativeDate(date);
  const colour = isOverdue
    ? "text-date-overdue"
    : label === "Due"
      ? "text-date-due/70"
      : "text-muted-foreground";
  const content = (
    <>
      {icon}
      <span>{text}</span>
    </>
  );

  if (!canEdit) {
    return (
      <span className={cn(base, colour)} title={label}>
        {content}
      </span>
    );
  }

  return (
    <DatePickerPopover
      open={open}
      onOpenChange={onOpenChange}
      value={pickerDay(date)}
      placeholder={label}
      showClearButton
      onCommit={onSelect}
      triggerTitle={label}
      triggerLabel={`${label}: ${text}`}
      triggerClassName={cn(base, colour, "hover:text-foreground transition-colors")}
    >
      {content}
    </DatePickerPopover>
  );
}
