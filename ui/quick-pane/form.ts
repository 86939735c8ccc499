/**
 * The capture form's values and the rules over them that need no window: what a fresh form
 * holds, when Save may run, what create_task is sent, which projects and areas are offered, and
 * which action a key press asks for.
 */
import type { Area, CreateTaskOptions, Project, TaskStatus } from "../shared/bindings";
import { TASK_FIELD_SHORTCUTS } from "../shared/shortcuts/chords";
import {
  detectShortcutPlatform,
  matchesShortcut,
  parseShortcut,
  shortcutOn,
  type ParsedShortcut,
  type ShortcutKeyEvent,
  type ShortcutPlatform,
  type ShortcutChord,
} from "../shared/shortcuts/shortcuts";
import type { SearchableSelectOption } from "../shared/widgets/searchable-select";

export interface FormValues {
  title: string;
  notes: string;
  notesShown: boolean;
  status: TaskStatus;
  /** Entity ids of the chosen project and area. */
  project: string | null;
  area: string | null;
  /** "yyyy-MM-dd" texts. */
  scheduled: string | null;
  due: string | null;
  deferUntil: string | null;
}

export const EMPTY_FORM: FormValues = {
  title: "",
  notes: "",
  notesShown: false,
  status: "inbox",
  project: null,
  area: null,
  scheduled: null,
  due: null,
  deferUntil: null,
};

export type PopoverId = "status" | "scheduled" | "due" | "defer" | "project" | "area";

/** Timings shared with the style sheet's exit animation. */
export const FOCUS_DELAY_MS = 50;
export const EXIT_DELAY_MS = 100;

export function canSave(title: string, saving: boolean): boolean {
  return !saving && title.trim() !== "";
}

/** What create_task is sent: project and area by title, as the files refer to them. */
export function createOptions(
  values: FormValues,
  projects: readonly Project[],
  areas: readonly Area[],
): CreateTaskOptions {
  const titleOf = (list: readonly { id: string; title: string }[], id: string | null) =>
    id === null ? null : (list.find((entity) => entity.id === id)?.title ?? null);
  return {
    title: values.title.trim(),
    status: values.status,
    projectId: titleOf(projects, values.project),
    areaId: titleOf(areas, values.area),
    scheduled: values.scheduled,
    due: values.due,
    deferUntil: values.deferUntil,
  };
}

function optionsOf<T extends { id: string; title: string }>(
  all: readonly T[],
  offered: (entity: T) => boolean,
  chosen: string | null,
): SearchableSelectOption[] {
  const options = all.filter(offered).map((entity) => ({ value: entity.id, label: entity.title }));
  const held = chosen === null ? undefined : all.find((entity) => entity.id === chosen);
  if (held && !offered(held)) options.unshift({ value: held.id, label: held.title });
  return options;
}

/** Projects that are not done (one without a status too); the chosen one always. */
export function projectOptions(
  projects: readonly Project[],
  chosen: string | null,
): SearchableSelectOption[] {
  return optionsOf(projects, (project) => project.status !== "done", chosen);
}

/** Areas that are active (not one without a status); the chosen one always. */
export function areaOptions(
  areas: readonly Area[],
  chosen: string | null,
): SearchableSelectOption[] {
  return optionsOf(areas, (area) => area.status === "active", chosen);
}

export type KeyAction =
  | { kind: "escape" }
  | { kind: "scheduleToday" }
  | { kind: "open"; popover: "scheduled" | "due" | "defer" | "status" }
  | { kind: "toggleNotes" }
  | { kind: "save" };

/**
 * The form's keys, in the order they are tried; the date and status pickers open with the main
 * window's chords for the same fields.
 */
export const QUICK_PANE_SHORTCUTS: readonly { action: KeyAction; shortcut: ShortcutChord }[] = [
  { action: { kind: "scheduleToday" }, shortcut: TASK_FIELD_SHORTCUTS.scheduleToday },
  { action: { kind: "open", popover: "scheduled" }, shortcut: TASK_FIELD_SHORTCUTS.scheduled },
  { action: { kind: "open", popover: "due" }, shortcut: TASK_FIELD_SHORTCUTS.due },
  { action: { kind: "open", popover: "defer" }, shortcut: TASK_FIELD_SHORTCUTS.defer },
  { action: { kind: "open", popover: "status" }, shortcut: TASK_FIELD_SHORTCUTS.status },
  { action: { kind: "toggleNotes" }, shortcut: "Shift+CmdOrCtrl+Enter" },
  { action: { kind: "save" }, shortcut: "CmdOrCtrl+Enter" },
];

const parsedFor = new Map<ShortcutPlatform, { action: KeyAction; parsed: ParsedShortcut }[]>();

// Parsed once per platform class.
function parsedShortcuts(platform: ShortcutPlatform) {
  let parsed = parsedFor.get(platform);
  if (!parsed) {
    parsed = QUICK_PANE_SHORTCUTS.flatMap(({ action, shortcut }) => {
      const text = shortcutOn(shortcut, platform);
      return text === undefined ? [] : [{ action, parsed: parseShortcut(text) }];
    });
    parsedFor.set(platform, parsed);
  }
  return parsed;
}

/** The form's action for a key press, or null for a key the fields and pop-ups should get. */
export function keyAction(
  event: ShortcutKeyEvent,
  platform: ShortcutPlatform = detectShortcutPlatform(),
): KeyAction | null {
  if (event.key === "Escape") return { kind: "escape" };
  const found = parsedShortcuts(platform).find(({ parsed }) =>
    matchesShortcut(parsed, event, platform),
  );
  return found ? found.action : null;
}

/** Whether Enter in the title field is a plain Enter (neither a line break nor a form key). */
export function isPlainEnter(event: ShortcutKeyEvent, platform?: ShortcutPlatform): boolean {
  if (event.key !== "Enter" || event.shiftKey) return false;
  const mac = (platform ?? detectShortcutPlatform()) === "mac";
  return !(mac ? event.metaKey : event.ctrlKey);
}

/** A command's error as a sentence fragment for the pane. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (typeof error === "object" && error !== null) {
    const record = error as Record<string, unknown>;
    if (typeof record.message === "string") return record.message;
    if (record.type === "entityNotFound") return "the task is no longer in the vault";
    if (typeof record.type === "string") return record.type;
  }
  return "unknown error";
}
