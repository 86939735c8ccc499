/**
 * References between entities. A task's project and area, and a project's area, are texts that
 * name the other entity's title, as a wikilink ("[[Alpha]]", "[[Alpha|A]]", "[[Alpha#Notes]]")
 * or as plain text.
 */
import type { Area, Project, Task } from "../../shared/bindings";
import type { Selection } from "../stores/navigation-store";

/**
 * The title a wikilink points at: the text between "[[" and "]]", cut at the first "|" (an alias)
 * and then at the first "#" (a heading), trimmed. Null for a text that is no wikilink or whose
 * target is blank.
 */
export function wikilinkTarget(text: string): string | null {
  const trimmed = text.trim();
  if (!trimmed.startsWith("[[") || !trimmed.endsWith("]]")) return null;
  const inner = trimmed.slice(2, -2).trim();
  if (inner === "") return null;
  const target = inner.split("|")[0].split("#")[0].trim();
  return target === "" ? null : target;
}

/** The title a reference names: its wikilink target, or the text itself, trimmed. */
export function referenceTitle(text: string): string {
  return wikilinkTarget(text) ?? text.trim();
}

function bracketsRemoved(reference: string): string {
  let inner = reference;
  if (inner.startsWith("[[")) inner = inner.slice(2);
  if (inner.endsWith("]]")) inner = inner.slice(0, -2);
  return inner;
}

function findByTitle<T extends { title: string }>(
  list: readonly T[],
  reference: string | null,
): T | undefined {
  if (!reference) return undefined;
  const wanted = bracketsRemoved(reference).toLowerCase();
  return list.find((entity) => entity.title.toLowerCase() === wanted);
}

/**
 * The view a task lives in: the Inbox for an inbox task, else the view of the project it
 * references, else of its area (titles compared ignoring case), else No Area.
 */
export function taskHomeView(
  task: Task,
  projects: readonly Project[],
  areas: readonly Area[],
): Selection {
  if (task.status === "inbox") return { type: "nav", id: "inbox" };
  const project = findByTitle(projects, task.project);
  if (project) return { type: "project", id: project.id };
  const area = findByTitle(areas, task.area);
  if (area) return { type: "area", id: area.id };
  return { type: "no-area" };
}

/**
 * The name a reference shows: the title of the entity in `list` that it names (brackets
 * removed, ignoring case), as that entity spells it; else the reference without its brackets.
 * Null without a reference.
 */
export function referenceName(
  reference: string | null,
  list: readonly { title: string }[],
): string | null {
  if (!reference) return null;
  return findByTitle(list, reference)?.title ?? bracketsRemoved(reference);
}
