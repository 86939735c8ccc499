import { Check } from "lucide-react";
import { useState } from "react";
import { cn } from "../../shared/cn";
import { keepInside } from "../../shared/ui/events";
import { Popover, PopoverContent, PopoverTrigger } from "../../shared/ui/overlays";
import type { HeadingColor } from "../stores/display-order-store";
import { headingColorOrder, headingColors } from "./heading-colors";

export interface HeadingColorPickerProps {
  color: HeadingColor;
  onColorChange: (color: HeadingColor) => void;
  disabled?: boolean;
}

/** The heading's colour dot, which opens the eight swatches. */
export function HeadingColorPicker({ color, onColorChange, disabled }: HeadingColorPickerProps) {
  const [open, setOpen] = useState(false);
  const current = headingColors[color];
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <PopoverTrigger
        disabled={disabled}
        title={`Color: ${current.label}`}
        aria-label={`Color: ${current.label}`}
        className="flex size-5 shrink-0 cursor-pointer items-center justify-center rounded-full disabled:cursor-default disabled:opacity-50"
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
      >
        <span className={cn("size-2.5 rounded-full", current.dot)} />
      </PopoverTrigger>
      <PopoverContent
        side="bottom"
        align="start"
        sideOffset={4}
        className="flex w-auto gap-1.5 p-2"
        onClick={keepInside}
        onDoubleClick={keepInside}
        onPointerDown={keepInside}
        onKeyDown={keepInside}
      >
        {headingColorOrder.map((choice) => {
          const swatch = headingColors[choice];
          return (
            <button
              key={choice}
              type="button"
              title={swatch.label}
              aria-label={swatch.label}
              aria-pressed={choice === color}
              className={cn(
                "flex size-6 cursor-pointer items-center justify-center rounded-full",
                swatch.dot,
              )}
              onClick={() => {
                onColorChange(choice);
                setOpen(false);
              }}
            >
              {choice === color && (
                <Check className="size-3.5 text-white dark:text-black" strokeWidth={3} />
              )}
            </button>
          );
        })}
      </PopoverContent>
    </Popover>
  );
}
