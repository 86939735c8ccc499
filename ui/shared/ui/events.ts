import type { SyntheticEvent } from "react";

/**
 * Stops an event at a pop-up or its trigger. Pop-ups render elsewhere in the page, but their
 * events still travel up the component tree to whatever holds the trigger (a card, a list row):
 * a click or press there must not also select, open or drag that.
 */
export const keepInside = (event: SyntheticEvent) => event.stopPropagation();

/**
 * A right-click handler of an element with a menu of its own: the web view's menu is suppressed
 * and the click goes no further than this element.
 */
export const ownContextMenu =
  <E extends SyntheticEvent>(handler: (event: E) => void) =>
  (event: E) => {
    event.preventDefault();
    event.stopPropagation();
    handler(event);
  };
