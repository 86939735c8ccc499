/**
 * What the task detail panel derives from the cached lists on each render: the project and area
 * a task's references name, and the options of their comboboxes.
 */
import type { Area, Project } from "../../shared/bindings";
import type { SearchableSelectOption } from "../../shared/widgets/searchable-select";
import { findReferenced as findByTitle, referenceTitle } from "../data/references";

/**
 * The entity a reference names (`findReferenced` of the references), else the first whose id is
 * the reference's target, so that a reference holding an id also finds it.
 */
export function findReferenced<T extends { id: string; title: string }>(
  list: readonly T[],
  reference: string | null,
): T | undefined {
  const named = findByTitle(list, reference);
  if (named || !reference) return named;
  const target = referenceTitle(reference);
  return target === "" ? undefined : list.find((entity) => entity.id === target);
}

/**
 * The offered entities as options, with the current one first when it is not among them (a done
 * project or an archived area the task still references).
 */
export function referenceOptions<T extends Project | Area>(
  offered: readonly T[],
  current: T | undefined,
): SearchableSelectOption[] {
  const list =
    current && !offered.some((e) => e.id === current.id) ? [current, ...offered] : offered;
  return list.map((entity) => ({ value: entity.id, label: entity.title }));
}

/** The file's name: the last part of its path. */
export function fileName(path: string): string {
  return path.slice(path.lastIndexOf("/") + 1);
}
