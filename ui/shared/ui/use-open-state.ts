import { useState } from "react";

/**
 * The open state of a pop-up that a caller may control: with `open` given the caller's value
 * holds and changes only go to `onOpenChange`; without it the pop-up keeps its own state.
 */
export function useOpenState(
  open: boolean | undefined,
  onOpenChange: ((open: boolean) => void) | undefined,
): [boolean, (open: boolean) => void] {
  const [own, setOwn] = useState(false);
  const setOpen = (next: boolean) => {
    if (open === undefined) setOwn(next);
    onOpenChange?.(next);
  };
  return [open ?? own, setOpen];
}
