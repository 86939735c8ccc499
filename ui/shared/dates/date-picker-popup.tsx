import { cn } from "../cn";
import { keepInside } from "../ui/events";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/overlays";
import { DatePicker } from "./date-picker";
import type { DatePickerPopoverProps } from "./date-picker-popover";

/** A trigger that opens the date picker in a pop-up; Escape and an outside click close it. */
export function DatePickerPopup({
  open,
  onOpenChange,
  value,
  placeholder,
  showClearButton,
  onCommit,
  align = "end",
  triggerClassName,
  triggerTitle,
  triggerLabel,
  children,
}: DatePickerPopoverProps) {
  return (
    <Popover open={open} onOpenChange={(next) => onOpenChange(next)}>
      <PopoverTrigger
        className={cn("cursor-pointer", triggerClassName)}
        title={triggerTitle}
        aria-label={triggerLabel}
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
      >
        {children}
      </PopoverTrigger>
      <PopoverContent
        align={align}
        // The picker puts the focus into its search field itself.
        initialFocus={false}
        className="w-72 border-0 bg-transparent p-0 shadow-none"
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
        onContextMenu={keepInside}
      >
        <DatePicker
          value={value}
          placeholder={placeholder}
          showClearButton={showClearButton}
          onCommit={onCommit}
        />
      </PopoverContent>
    </Popover>
  );
}
