/**
 * Moves: a vault update that files a task or project elsewhere, and the stored orders that place
 * it there. Both show at once; when the vault refuses the update, the cache shows the item as
 * before and the orders it changed are put back, so the item is back where it was.
 */
import { useCallback } from "react";
import type { ProjectUpdate, TaskUpdate } from "../../shared/bindings";
import { useSendProjectUpdate } from "../data/projects";
import { useSendTaskUpdate } from "../data/tasks";
import { changeOrdersUndoably } from "../stores/display-order-store";

function useMove<U>(send: (update: U) => Promise<boolean>) {
  return useCallback(
    (update: U, orders?: () => void): Promise<boolean> => {
      const undo = orders ? changeOrdersUndoably(orders) : undefined;
      return send(update).then((took) => {
        if (!took) undo?.();
        return took;
      });
    },
    [send],
  );
}

/** Moves a task: `orders` are the order changes that go with the update. */
export function useMoveTask(): (update: TaskUpdate, orders?: () => void) => Promise<boolean> {
  return useMove(useSendTaskUpdate());
}

/** Moves a project: `orders` are the order changes that go with the update. */
export function useMoveProject(): (update: ProjectUpdate, orders?: () => void) => Promise<boolean> {
  return useMove(useSendProjectUpdate());
}
