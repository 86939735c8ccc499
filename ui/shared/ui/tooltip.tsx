// Apart from the other pop-ups: the window's frame shows tooltips from the first screen on, and
// the menus, selects and pop-ups load with what uses them.
import { Tooltip as BaseTooltip } from "@base-ui/react/tooltip";
import type { ComponentProps } from "react";
import { cn } from "../cn";

export type Placement = {
  side?: "top" | "bottom" | "left" | "right";
  align?: "start" | "center" | "end";
  sideOffset?: number;
};

export const TooltipProvider = BaseTooltip.Provider;
export const Tooltip = BaseTooltip.Root;
/** One tooltip for many triggers: each trigger given the handle opens it with its payload. */
export const createTooltipHandle = BaseTooltip.createHandle;
export type TooltipHandle<Payload> = BaseTooltip.Handle<Payload>;

export function TooltipTrigger(props: ComponentProps<typeof BaseTooltip.Trigger>) {
  return <BaseTooltip.Trigger data-slot="tooltip-trigger" {...props} />;
}

export function TooltipContent({
  className,
  side = "top",
  align = "center",
  sideOffset = 4,
  ...props
}: ComponentProps<typeof BaseTooltip.Popup> & Placement) {
  return (
    <BaseTooltip.Portal>
      <BaseTooltip.Positioner side={side} align={align} sideOffset={sideOffset}>
        <BaseTooltip.Popup
          data-slot="tooltip-content"
          className={cn(
            "bg-foreground text-background z-50 rounded-md px-2 py-1 text-xs",
            className,
          )}
          {...props}
        />
      </BaseTooltip.Positioner>
    </BaseTooltip.Portal>
  );
}
