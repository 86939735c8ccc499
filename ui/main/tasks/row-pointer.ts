import type { MouseEvent } from "react";

const insideControl = (target: EventTarget, selector: string) =>
  target instanceof Element && target.closest(selector) !== null;

/**
 * The pointer of a list row: a click selects it unless it lands on a button or a text field, a
 * double click edits it unless it lands on a button.
 */
export function rowPointerHandlers(onSelect: () => void, onStartEdit: () => void) {
  return {
    onClick: (event: MouseEvent) => {
      if (!insideControl(event.target, "button, input, textarea")) onSelect();
    },
    onDoubleClick: (event: MouseEvent) => {
      if (!insideControl(event.target, "button")) onStartEdit();
    },
  };
}
