import { useCallback, useState } from "react";
import type { TaskStatus } from "../../../shared/bindings";
import {
  boardColumnStatuses,
  initiallyExpandedStatuses,
  swimlaneInitiallyCollapsedStatuses,
} from "../../../shared/status/status-config";

export interface BoardCollapse {
  collapsedColumns: ReadonlySet<TaskStatus>;
  /** True collapses the column, false expands it. */
  toggleColumn: (status: TaskStatus, collapsed: boolean) => void;
}

function useCollapse(initial: () => Set<TaskStatus>): BoardCollapse {
  const [collapsedColumns, setCollapsed] = useState<ReadonlySet<TaskStatus>>(initial);
  const toggleColumn = useCallback((status: TaskStatus, collapsed: boolean) => {
    setCollapsed((current) => {
      if (current.has(status) === collapsed) return current;
      const next = new Set(current);
      if (collapsed) next.add(status);
      else next.delete(status);
      return next;
    });
  }, []);
  return { collapsedColumns, toggleColumn };
}

/**
 * The collapsed columns of a status board, held by the hosting view (so they outlast a switch
 * to the list and back, never a new showing of the view): all but Ready, In Progress and
 * Blocked at first.
 */
export function useKanbanCollapse(): BoardCollapse {
  return useCollapse(
    () => new Set(boardColumnStatuses.filter((s) => !initiallyExpandedStatuses.includes(s))),
  );
}

/** The collapsed columns of a swimlane board: Inbox and Icebox at first. */
export function useSwimlaneCollapse(): BoardCollapse {
  return useCollapse(() => new Set(swimlaneInitiallyCollapsedStatuses));
}
