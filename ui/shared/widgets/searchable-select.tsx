import { Check, ChevronsUpDown } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "../cn";
import { keepInside } from "../ui/events";
import { buttonVariants } from "../ui/button";
import {
  Command,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from "../ui/command";
import { Popover, PopoverContent, PopoverTrigger } from "../ui/overlays";
import { useOpenState } from "../ui/use-open-state";

export interface SearchableSelectOption {
  value: string;
  label: string;
}

export interface SearchableSelectProps {
  value?: string | null;
  options: readonly SearchableSelectOption[];
  placeholder: string;
  displayValue?: string;
  icon?: ReactNode;
  /** The chosen option's value, or null for "Clear selection". */
  onChange: (value: string | null) => void;
  emptyText: string;
  className?: string;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

/** The item value of the clear entry, which the search matches like any other entry's. */
export const CLEAR_SELECTION_VALUE = "__searchable_select_clear__";

/** A button showing the chosen project or area that opens a searchable list of the others. */
export function SearchableSelect({
  value,
  options,
  placeholder,
  displayValue,
  icon,
  onChange,
  emptyText,
  className,
  open,
  onOpenChange,
}: SearchableSelectProps) {
  const [isOpen, setOpen] = useOpenState(open, onOpenChange);
  const chosen = value !== null && value !== undefined && value !== "";

  // Entries are matched and chosen by their label; of two options with the same label the first
  // one's value is reported.
  const choose = (label: string) => {
    const option = options.find((o) => o.label === label);
    if (option) onChange(option.value);
    setOpen(false);
  };

  return (
    <Popover open={isOpen} onOpenChange={(next) => setOpen(next)}>
      <PopoverTrigger
        role="combobox"
        className={cn(
          buttonVariants({ variant: "outline", size: "sm" }),
          "w-full min-w-0 shrink justify-start gap-1.5 px-2 font-normal",
          className,
        )}
        onClick={keepInside}
        onPointerDown={keepInside}
      >
        {icon}
        <span
          className={cn("min-w-0 flex-1 truncate text-left", !chosen && "text-muted-foreground")}
        >
          {chosen ? displayValue : placeholder}
        </span>
        <ChevronsUpDown className="ml-auto size-3.5 opacity-50" aria-hidden="true" />
      </PopoverTrigger>
      <PopoverContent
        align="start"
        className="w-[200px] p-0"
        onClick={keepInside}
        onPointerDown={keepInside}
        onContextMenu={keepInside}
      >
        <Command>
          <CommandInput placeholder="Search..." />
          <CommandList>
            <CommandEmpty>{emptyText}</CommandEmpty>
            <CommandGroup>
              {chosen && (
                <CommandItem
                  value={CLEAR_SELECTION_VALUE}
                  className="text-muted-foreground"
                  onSelect={() => {
                    onChange(null);
                    setOpen(false);
                  }}
                >
                  Clear selection
                </CommandItem>
              )}
              {options.map((option, index) => (
                <CommandItem
                  key={`${index}:${option.value}`}
                  value={option.label}
                  onSelect={() => choose(option.label)}
                >
                  {icon}
                  <span className="min-w-0 flex-1 truncate">{option.label}</span>
                  {option.value === value && <Check className="size-4" aria-hidden="true" />}
                </CommandItem>
              ))}
            </CommandGroup>
          </CommandList>
        </Command>
      </PopoverContent>
    </Popover>
  );
}
