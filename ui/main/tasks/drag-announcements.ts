/**
 * What screen readers hear while something is dragged: the dragged item and the drop target by
 * the names the window shows (a task's title, a day, a column, a lane, a list, an area), never
 * by the drag library's internal ids. The names come from each element's drag data and the
 * cached vault.
 */
import type { Active, Announcements, Over } from "@dnd-kit/core";
import type { QueryClient } from "@tanstack/react-query";
import { format, isValid } from "date-fns";
import type { Area, Project, Task } from "../../shared/bindings";
import { parseDateValue } from "../../shared/dates/dates";
import { taskStatusDisplay } from "../../shared/status/status-config";
import { vaultKeys } from "../data/keys";
import { queryClient } from "../data/query-client";
import { ORPHAN_DROP_ID } from "../shell/sidebar-drag";
import { LOOSE_LANE_ID } from "./board/board-logic";

type Named = Pick<Active, "id" | "data"> | Pick<Over, "id" | "data">;

function titleIn<T extends { id: string; title: string }>(
  list: readonly T[] | undefined,
  id: unknown,
): string | null {
  return list?.find((entry) => entry.id === id)?.title ?? null;
}

/**
 * The visible name of a drag element from its data, or null when its data names nothing known.
 */
export function dragElementName(item: Named, client: QueryClient = queryClient): string | null {
  const tasks = () => client.getQueryData<Task[]>(vaultKeys.tasks());
  const projects = () => client.getQueryData<Project[]>(vaultKeys.projects());
  const areas = () => client.getQueryData<Area[]>(vaultKeys.areas());
  const status = (value: unknown) => taskStatusDisplay(String(value))?.label ?? String(value);

  if (item.id === ORPHAN_DROP_ID) return "No Area";
  const data = item.data.current as Record<string, unknown> | undefined;
  if (!data) return null;
  switch (data.type) {
    case "task":
    case "calendar-task":
    case "kanban-task":
      return titleIn(tasks(), data.taskId);
    case "day": {
      const day = parseDateValue(String(data.date));
      return isValid(day) ? format(day, "EEEE d MMMM yyyy") : null;
    }
    case "empty-column":
      return `the ${status(data.status)} column`;
    case "empty-swimlane": {
      const lane =
        data.swimlaneId === LOOSE_LANE_ID ? "Loose Tasks" : titleIn(projects(), data.swimlaneId);
      return lane === null ? null : `${status(data.status)} in ${lane}`;
    }
    case "empty-project":
      return titleIn(projects(), data.projectId) ?? titleIn(areas(), data.projectId) ?? "the list";
    case "heading":
      return "the heading";
    case "project":
      return titleIn(projects(), data.id);
    case "area":
      return titleIn(areas(), data.id);
    default:
      return null;
  }
}

/** The announcements of one drag context, naming what the window shows. */
export function dragAnnouncements(client: QueryClient = queryClient): Announcements {
  const dragged = (active: Active) => dragElementName(active, client) ?? "the item";
  const target = (over: Over | null) => (over ? dragElementName(over, client) : null);
  return {
    onDragStart: ({ active }) => `Picked up ${dragged(active)}.`,
    onDragOver: ({ active, over }) => {
      const name = target(over);
      return name
        ? `${dragged(active)} is over ${name}.`
        : `${dragged(active)} is no longer over a drop area.`;
    },
    onDragEnd: ({ active, over }) => {
      const name = target(over);
      return name
        ? `${dragged(active)} was dropped on ${name}.`
        : `${dragged(active)} was dropped.`;
    },
    onDragCancel: ({ active }) => `Dragging was cancelled. ${dragged(active)} was put back.`,
  };
}

/** The accessibility settings every drag context of the window shares. */
export const dragAccessibility = { announcements: dragAnnouncements() };
