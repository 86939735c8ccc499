/**
 * What a drag in the sidebar means, as pure functions of the dragged item's data and the element
 * under the pointer. Areas reorder live while dragged; a project's move to another group is
 * decided once, at the drop, so that one drag sends at most one project update.
 */
import { ORPHAN_GROUP } from "./sidebar-order";

export type SidebarDragData =
  | { type: "area"; id: string; containerId: null }
  | { type: "project"; id: string; containerId: string };

export const areaDragId = (areaId: string) => `area-${areaId}`;
/** A project listed in two groups is two items: its drag id names the group too. */
export const projectDragId = (groupKey: string, projectId: string) =>
  `project-${groupKey}-${projectId}`;
/** The drop zone of the empty "No Area" group, which carries no data. */
export const ORPHAN_DROP_ID = ORPHAN_GROUP;

export function asSidebarDragData(data: unknown): SidebarDragData | null {
  if (typeof data !== "object" || data === null) return null;
  const record = data as Record<string, unknown>;
  if (typeof record.id !== "string") return null;
  if (record.type === "area") return data as SidebarDragData;
  if (record.type === "project" && typeof record.containerId === "string")
    return data as SidebarDragData;
  return null;
}

interface Target {
  id: string;
  data: unknown;
}

/** The group a dragged project would join over `over`: a project's, an area header's, "No Area". */
export function targetGroupOf(over: Target | null): string | null {
  if (!over) return null;
  if (over.id === ORPHAN_DROP_ID) return ORPHAN_GROUP;
  const data = asSidebarDragData(over.data);
  if (data?.type === "project") return data.containerId;
  if (data?.type === "area") return data.id;
  return null;
}

export type SidebarDragOver =
  | { type: "reorder-areas"; movedId: string; targetId: string }
  | { type: "hover-group"; groupKey: string | null };

export function sidebarDragOver(active: Target, over: Target | null): SidebarDragOver | null {
  const dragged = asSidebarDragData(active.data);
  if (!dragged) return null;
  if (dragged.type === "area") {
    const target = over ? asSidebarDragData(over.data) : null;
    if (!over || over.id === active.id || target?.type !== "area") return null;
    return { type: "reorder-areas", movedId: dragged.id, targetId: target.id };
  }
  const group = over && over.id !== active.id ? targetGroupOf(over) : null;
  return { type: "hover-group", groupKey: group !== dragged.containerId ? group : null };
}

export type SidebarDrop =
  | { type: "move-project"; projectId: string; fromGroup: string; toGroup: string }
  | { type: "reorder-projects"; groupKey: string; movedId: string; targetId: string };

export function sidebarDrop(active: Target, over: Target | null): SidebarDrop | null {
  const dragged = asSidebarDragData(active.data);
  if (dragged?.type !== "project" || !over || over.id === active.id) return null;
  const toGroup = targetGroupOf(over);
  if (toGroup === null) return null;
  if (toGroup !== dragged.containerId)
    return { type: "move-project", projectId: dragged.id, fromGroup: dragged.containerId, toGroup };
  const target = asSidebarDragData(over.data);
  if (target?.type !== "project") return null;
  return { type: "reorder-projects", groupKey: toGroup, movedId: dragged.id, targetId: target.id };
}
