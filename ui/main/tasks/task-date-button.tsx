import { useState, type ReactNode } from "react";
import { cn } from "../../shared/cn";
import { pickerDay } from "../../shared/dates/date-button";
import { DatePickerPopover } from "../../shared/dates/date-picker-popover";
import { formatRelativeDateCached } from "../../shared/dates/relative-date-cache";
import { keepInside } from "../../shared/ui/events";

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

interface TriggerProps {
  className: string;
  title: string;
  label: string;
  children: ReactNode;
}

/**
 * A card's date as a plain button until it is first pressed, when the pop-up is set up and
 * opens: a board or a week of hundreds of cards would otherwise mount hundreds of pop-ups.
 */
function PickerTrigger({
  open,
  onOpenChange,
  picker,
  trigger,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  picker: (trigger: TriggerProps) => ReactNode;
  trigger: TriggerProps;
}) {
  const [used, setUsed] = useState(false);
  if (used || open) return picker(trigger);
  return (
    <button
      type="button"
      data-slot="popover-trigger"
      aria-haspopup="dialog"
      aria-expanded={false}
      className={cn("cursor-pointer", trigger.className)}
      title={trigger.title}
      aria-label={trigger.label}
      onClick={(event) => {
        keepInside(event);
        setUsed(true);
        onOpenChange(true);
      }}
      onDoubleClick={keepInside}
      onPointerDown={keepInside}
    >
      {trigger.children}
    </button>
  );
}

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

  const picker = (value: Date | null, showClearButton: boolean) => (trigger: TriggerProps) => (
    <DatePickerPopover
      open={open}
      onOpenChange={onOpenChange}
      value={value}
      placeholder={label}
      showClearButton={showClearButton}
      onCommit={onSelect}
      triggerTitle={trigger.title}
      triggerLabel={trigger.label}
      triggerClassName={trigger.className}
    >
      {trigger.children}
    </DatePickerPopover>
  );

  if (!date) {
    return (
      <PickerTrigger
        open={open}
        onOpenChange={onOpenChange}
        picker={picker(null, false)}
        trigger={{
          title: label,
          label,
          className: cn(
            base,
            "text-muted-foreground/40 hover:text-foreground focus-visible:text-foreground transition-colors",
          ),
          children: icon,
        }}
      />
    );
  }

  const text = formatRelativeDateCached(date);
  const colour = isOverdue
    ? "text-date-overdue"
    : label === "Due"
      ? "text-date-due/70"
      : "text-muted-foreground";
  // The text needs no element of its own: in the flex button it lays out as one would.
  const content = (
    <>
      {icon}
      {text}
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
    <PickerTrigger
      open={open}
      onOpenChange={onOpenChange}
      picker={picker(pickerDay(date), true)}
      trigger={{
        title: label,
        label: `${label}: ${text}`,
        className: cn(base, colour, "hover:text-foreground transition-colors"),
        children: content,
      }}
    />
  );
}
