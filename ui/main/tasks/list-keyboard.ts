/**
 * The key table of the task lists, as a pure function of the key and the list's selection. The
 * list's modifier is Cmd or Ctrl, either one, on every platform (unlike the window's shortcuts).
 */

export interface ListKeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  /** An element inside the list has already handled the press. */
  defaultPrevented: boolean;
}

export interface ListKeyState {
  selectedIndex: number | null;
  itemCount: number;
  /** The selected item is a task (always, in a list of tasks alone). */
  selectedIsTask: boolean;
  /** The selected item is a heading of a mixed list. */
  selectedIsHeading: boolean;
  canCreate: boolean;
  /** A list of tasks and headings, whose table differs in a few keys. */
  mixed: boolean;
}

export type ListKeyAction =
  | { type: "select"; index: number }
  | { type: "move"; from: number; to: number }
  | { type: "edit"; index: number }
  | { type: "clear-selection" }
  | { type: "toggle"; index: number }
  | { type: "create" }
  | { type: "delete-heading"; index: number };

export interface ListKeyResult {
  action: ListKeyAction | null;
  /** Default prevented, so that neither the page nor the window's shortcuts act on it. */
  handled: boolean;
  /** Also kept from the elements around the list. */
  stop: boolean;
}

const ignored: ListKeyResult = { action: null, handled: false, stop: false };
const handled = (action: ListKeyAction | null): ListKeyResult => ({
  action,
  handled: true,
  stop: false,
});

export function resolveListKey(input: ListKeyInput, state: ListKeyState): ListKeyResult {
  const modifier = input.ctrlKey || input.metaKey;
  const { selectedIndex: selected, itemCount: count } = state;
  const last = count - 1;

  switch (input.key) {
    case "ArrowDown":
      if (modifier)
        return handled(
          selected !== null && selected < last
            ? { type: "move", from: selected, to: selected + 1 }
            : null,
        );
      if (count === 0) return handled(null);
      if (selected === null) return handled({ type: "select", index: 0 });
      return handled(selected < last ? { type: "select", index: selected + 1 } : null);
    case "ArrowUp":
      if (modifier)
        return handled(
          selected !== null && selected > 0
            ? { type: "move", from: selected, to: selected - 1 }
            : null,
        );
      if (count === 0) return handled(null);
      if (selected === null) return handled({ type: "select", index: last });
      return handled(selected > 0 ? { type: "select", index: selected - 1 } : null);
    case "Enter":
      return handled(!modifier && selected !== null ? { type: "edit", index: selected } : null);
    case "Escape":
      return handled(modifier ? null : { type: "clear-selection" });
    case " ":
      // A mixed list takes Space only for a selected task: a heading leaves it to the page.
      if (state.mixed && !state.selectedIsTask) return ignored;
      return handled(
        !modifier && selected !== null && state.selectedIsTask
          ? { type: "toggle", index: selected }
          : null,
      );
    case "Backspace":
    case "Delete":
      if (!state.mixed || modifier || selected === null || !state.selectedIsHeading) return ignored;
      return handled({ type: "delete-heading", index: selected });
    case "n":
    case "N":
      if (!modifier || !state.canCreate) return ignored;
      // A list of tasks alone leaves a press an inner element handled; a mixed list goes on.
      if (input.defaultPrevented && !state.mixed) return ignored;
      return { action: { type: "create" }, handled: true, stop: true };
    default:
      return ignored;
  }
}

/** The index the selection moves to after the heading at `index` of `count` items is deleted. */
export function indexAfterHeadingDelete(index: number, count: number): number | null {
  if (count <= 1) return null;
  return index >= count - 1 ? index - 1 : index;
}
