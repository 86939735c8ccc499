/**
 * The orders of the Today view's sections: the key lists shown (task ids, and heading keys in
 * the first section), and how a drag, a drop from another section or an add changes them.
 */
import { arrayMove } from "@dnd-kit/sortable";
import type { Task } from "../../shared/bindings";
import type { TodayHeading } from "../stores/display-order-store";
import { headingIdOfKey, itemKeyOfDragId } from "../tasks/drag-ids";
import type { SectionItem } from "../tasks/section-item-list";

/**
 * A section's items in display order: the stored keys that are headings (known ones, where
 * headings are shown) or tasks of the section, then the section's other tasks in their order.
 */
export function sectionItems(
  tasks: readonly Task[],
  stored: readonly string[] | null | undefined,
  headings: Readonly<Record<string, TodayHeading>> | null,
): SectionItem[] {
  if (!stored) return tasks.map((task) => ({ type: "task", id: task.id, data: task }));
  const byId = new Map(tasks.map((task) => [task.id, task]));
  const placed = new Set<string>();
  const items: SectionItem[] = [];
  for (const key of stored) {
    if (placed.has(key)) continue;
    const headingId = headingIdOfKey(key);
    if (headingId !== null) {
      const heading = headings?.[headingId];
      if (!heading) continue;
      items.push({ type: "heading", id: headingId, data: heading });
    } else {
      const task = byId.get(key);
      if (!task) continue;
      items.push({ type: "task", id: task.id, data: task });
    }
    placed.add(key);
  }
  for (const task of tasks)
    if (!placed.has(task.id)) items.push({ type: "task", id: task.id, data: task });
  return items;
}

/**
 * The keys after dragging one row of a section onto another of the same section, or null when
 * either drag id names no shown row of it.
 */
export function keysAfterDrag(
  keys: readonly string[],
  sectionId: string,
  activeDragId: string,
  overDragId: string,
): string[] | null {
  const active = itemKeyOfDragId(activeDragId, sectionId);
  const over = itemKeyOfDragId(overDragId, sectionId);
  if (active === null || over === null) return null;
  const from = keys.indexOf(active);
  const to = keys.indexOf(over);
  if (from < 0 || to < 0) return null;
  return arrayMove([...keys], from, to);
}

/** The keys with `id` put before `beforeKey` when that is among them, else at the end. */
export function insertBefore(
  keys: readonly string[],
  id: string,
  beforeKey: string | null,
): string[] {
  const rest = keys.filter((key) => key !== id);
  const at = beforeKey === null ? -1 : rest.indexOf(beforeKey);
  if (at < 0) return [...rest, id];
  return [...rest.slice(0, at), id, ...rest.slice(at)];
}
