/**
 * The sidebar's order of areas and of each group's projects, from the cached lists and the
 * stored orders, and the operations that change it. The pure part is separate from the hook,
 * so that the rules can be read and tested alone.
 */
import { useMemo } from "react";
import type { Area, Project, ProjectUpdate } from "../../shared/bindings";
import { projectUpdate } from "../data/projects";
import { namesTitle, referenceTitle } from "../data/references";
import { applyDisplayOrder } from "../stores/display-order";

/** The group of the projects without an area. */
export const ORPHAN_GROUP = "__orphan__";

export interface SidebarOrder {
  areaOrder: string[];
  /** Group key (an area id or "__orphan__") to its project ids, in display order. */
  projectOrder: Record<string, string[]>;
  orderedAreas: Area[];
  orderedOrphanProjects: Project[];
  getOrderedProjects: (groupKey: string) => Project[];
}

const idOf = (entity: { id: string }) => entity.id;
const hasText = (value: string | null) => value !== null && value !== "";

export const isActiveArea = (area: Area) => area.status !== "archived";

/** A project belongs to an area's group when its area reference names the area. */
export const isProjectOfArea = (project: Project, area: Area) =>
  namesTitle(project.area, area.title);

export function computeSidebarOrder(
  areas: readonly Area[],
  projects: readonly Project[],
  storedAreaOrder: readonly string[] | null,
  storedProjectOrder: Readonly<Record<string, string[]>> | null,
): SidebarOrder {
  const orderedAreas = applyDisplayOrder(areas.filter(isActiveArea), storedAreaOrder, idOf);
  const byAreaTitle = new Map<string, Project[]>();
  for (const project of projects) {
    if (!hasText(project.area)) continue;
    const title = referenceTitle(project.area!);
    byAreaTitle.set(title, [...(byAreaTitle.get(title) ?? []), project]);
  }
  const groups = new Map<string, Project[]>();
  for (const area of orderedAreas) {
    const members = byAreaTitle.get(area.title) ?? [];
    groups.set(area.id, applyDisplayOrder(members, storedProjectOrder?.[area.id], idOf));
  }
  const orphans = projects.filter((project) => !hasText(project.area));
  groups.set(ORPHAN_GROUP, applyDisplayOrder(orphans, storedProjectOrder?.[ORPHAN_GROUP], idOf));

  const projectOrder: Record<string, string[]> = {};
  for (const [key, members] of groups) projectOrder[key] = members.map(idOf);
  return {
    areaOrder: orderedAreas.map(idOf),
    projectOrder,
    orderedAreas,
    orderedOrphanProjects: groups.get(ORPHAN_GROUP) ?? [],
    getOrderedProjects: (groupKey) => groups.get(groupKey) ?? [],
  };
}

/** `order` with `moved` taken out and put in at the index of `target`; null when either is missing. */
export function reorderedIds(
  order: readonly string[],
  moved: string,
  target: string,
): string[] | null {
  const from = order.indexOf(moved);
  const to = order.indexOf(target);
  if (from < 0 || to < 0) return null;
  const next = order.filter((id) => id !== moved);
  next.splice(to, 0, moved);
  return next;
}

/** Both groups' new project lists when a project moves from one to the other. */
export function projectMoveOrders(
  projectOrder: Readonly<Record<string, string[]>>,
  projectId: string,
  fromGroup: string,
  toGroup: string,
  index?: number,
): Record<string, string[]> {
  const from = (projectOrder[fromGroup] ?? []).filter((id) => id !== projectId);
  const to = (projectOrder[toGroup] ?? []).filter((id) => id !== projectId);
  to.splice(index ?? to.length, 0, projectId);
  return { [fromGroup]: from, [toGroup]: to };
}

/**
 * The update that files a project under a group: the plain title of the target area (the vault
 * writes it as a wikilink), or the empty text, which removes the area, for "No Area" and for an
 * area no longer found.
 */
export function projectAreaUpdate(
  projectId: string,
  toGroup: string,
  areas: readonly Area[],
): ProjectUpdate {
  const area = toGroup === ORPHAN_GROUP ? undefined : areas.find((a) => a.id === toGroup);
  return projectUpdate(projectId, { area: area?.title ?? "" });
}

export function useSidebarOrderValue(
  areas: readonly Area[],
  projects: readonly Project[],
  storedAreaOrder: readonly string[] | null,
  storedProjectOrder: Readonly<Record<string, string[]>> | null,
): SidebarOrder {
  return useMemo(
    () => computeSidebarOrder(areas, projects, storedAreaOrder, storedProjectOrder),
    [areas, projects, storedAreaOrder, storedProjectOrder],
  );
}
