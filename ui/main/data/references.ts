/**
 * References between entities. A task's project and area, and a project's area, are texts that
 * name the other entity's title, as a wikilink ("[[Alpha]]", "[[Alpha|A]]", "[[Alpha#Notes]]",
 * "[[Projects/Alpha]]") or as plain text. `referenceTitle` is the one rule that decides which
 * title a reference names; every lookup, view, count and name goes through it.
 */
import type { Area, Project, Task } from "../../shared/bindings";
import type { Selection } from "../stores/navigation-store";

const FIRST_WIKILINK = /\[\[([\s\S]*?)\]\]/;

/**
 * The title the first wikilink of a text points at: the text between its "[[" and "]]", cut
 * before the first "|" (an alias), then before the first "#" (a heading), then after the last
 * "/" (a folder path), trimmed. Null for a text that holds no wikilink; the empty text for a
 * wikilink without a target ("[[#Notes]]").
 */
export function wikilinkTarget(text: string): string | null {
  const match = FIRST_WIKILINK.exec(text);
  if (!match) return null;
  const path = match[1].split("|")[0].split("#")[0];
  return path.slice(path.lastIndexOf("/") + 1).trim();
}

/**
 * The title a reference names: its wikilink's target, or for a text without a wikilink the
 * whole text, trimmed. Compared with titles exactly, case included.
 */
export function referenceTitle(reference: string): string {
  return wikilinkTarget(reference) ?? reference.trim();
}

/** Whether a reference names the entity titled `title`. */
export function namesTitle(reference: string | null | undefined, title: string): boolean {
  return !!reference && title !== "" && referenceTitle(reference) === title;
}

/** The first entity of `list` that a reference names. */
export function findReferenced<T extends { title: string }>(
  list: readonly T[],
  reference: string | null | undefined,
): T | undefined {
  if (!reference) return undefined;
  const title = referenceTitle(reference);
  if (title === "") return undefined;
  return list.find((entity) => entity.title === title);
}

/**
 * The view a task lives in: the Inbox for an inbox task, else the view of the project it
 * references, else of its area, else No Area.
 */
export function taskHomeView(
  task: Task,
  projects: readonly Project[],
  areas: readonly Area[],
): Selection {
  if (task.status === "inbox") return { type: "nav", id: "inbox" };
  const project = findReferenced(projects, task.project);
  if (project) return { type: "project", id: project.id };
  const area = findReferenced(areas, task.area);
  if (area) return { type: "area", id: area.id };
  return { type: "no-area" };
}

/**
 * The name a reference shows: the title of the entity in `list` that it names; else the title
 * it names, though no entity has it. Null without a reference.
 */
export function referenceName(
  reference: string | null,
  list: readonly { title: string }[],
): string | null {
  if (!reference) return null;
  return findReferenced(list, reference)?.title ?? (referenceTitle(reference) || null);
}
