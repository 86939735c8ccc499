/**
 * Links of the application's own scheme: quorla://open?path=... (a task, project or area by its
 * file), quorla://open?view=... (a fixed view) and quorla://new?... (a task). Each link that
 * does what it names brings the main window to the front; any other ends silently.
 */
import type { QueryClient } from "@tanstack/react-query";
import { useEffect } from "react";
import {
  commands,
  type Area,
  type CreateTaskOptions,
  type Project,
  type Task,
  type TaskStatus,
} from "../../shared/bindings";
import { currentDeepLinks, onDeepLinks } from "../../shared/platform/deep-link";
import { getCurrentWindow } from "../../shared/platform/window";
import { isTaskStatus } from "../../shared/status/status-config";
import { appendTaskToCache, replaceTaskInCache } from "../data/cache";
import { queryClient } from "../data/query-client";
import { taskHomeView } from "../data/references";
import { taskUpdate, tasksQuery } from "../data/tasks";
import { areasQuery } from "../data/areas";
import { projectsQuery } from "../data/projects";
import { useNavigationStore, type Selection } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";

export type DeepLinkView = "today" | "this-week" | "inbox" | "calendar" | "no-area";

/** What quorla://new may set; each key only when it was given and valid. */
export interface NewTaskLinkOptions {
  title?: string;
  status?: TaskStatus;
  due?: string;
  scheduled?: string;
  deferUntil?: string;
  project?: string;
  area?: string;
  body?: string;
}

export type DeepLinkCommand =
  | { type: "open-path"; path: string }
  | { type: "open-view"; view: DeepLinkView }
  | { type: "new"; options: NewTaskLinkOptions }
  | { type: "invalid" };

const SCHEME = "quorla://";
const VIEWS: readonly string[] = ["today", "this-week", "inbox", "calendar", "no-area"];
const INVALID: DeepLinkCommand = { type: "invalid" };

// A calendar date of the form yyyy-MM-dd that exists (no year 0, no month 13, no 30th of
// February). Checked by hand: date-fns' parser of format strings is most of a start-up's date
// code, for this one check.
function isCalendarDate(text: string): boolean {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return false;
  const [year, month, day] = [Number(match[1]), Number(match[2]) - 1, Number(match[3])];
  const date = new Date(0);
  // setUTCFullYear, unlike Date.UTC, takes the years 1 to 99 as they are.
  date.setUTCFullYear(year, month, day);
  return (
    year > 0 &&
    date.getUTCFullYear() === year &&
    date.getUTCMonth() === month &&
    date.getUTCDate() === day
  );
}

function newTaskOptions(query: URLSearchParams): NewTaskLinkOptions {
  const options: NewTaskLinkOptions = {};
  const text = (key: string) => {
    const value = query.get(key);
    return value === null || value === "" ? undefined : value;
  };
  const title = text("title");
  if (title !== undefined) options.title = title;
  const status = text("status");
  if (status !== undefined && isTaskStatus(status)) options.status = status;
  for (const [key, option] of [
    ["due", "due"],
    ["scheduled", "scheduled"],
    ["defer-until", "deferUntil"],
  ] as const) {
    const value = text(key);
    if (value !== undefined && isCalendarDate(value)) options[option] = value;
  }
  for (const key of ["project", "area", "body"] as const) {
    const value = text(key);
    if (value !== undefined) options[key] = value;
  }
  return options;
}

/**
 * Reads one link. After "quorla://" (exactly, in lower case) come the path and the query of a
 * web address: the path must be "open" or "new" as it stands; query values are decoded (percent
 * escapes, "+" as a space) and the first of a repeated key counts; a fragment is ignored.
 * Never fails: whatever does not fit is invalid.
 */
export function parseDeepLink(url: string): DeepLinkCommand {
  if (typeof url !== "string" || !url.startsWith(SCHEME)) return INVALID;
  let rest = url.slice(SCHEME.length);
  const fragment = rest.indexOf("#");
  if (fragment >= 0) rest = rest.slice(0, fragment);
  const queryStart = rest.indexOf("?");
  const path = queryStart >= 0 ? rest.slice(0, queryStart) : rest;
  const query = new URLSearchParams(queryStart >= 0 ? rest.slice(queryStart + 1) : "");

  if (path === "new") return { type: "new", options: newTaskOptions(query) };
  if (path !== "open") return INVALID;
  const filePath = query.get("path") ?? "";
  const view = query.get("view") ?? "";
  if ((filePath === "") === (view === "")) return INVALID;
  if (filePath !== "")
    return filePath.startsWith("/") ? { type: "open-path", path: filePath } : INVALID;
  return VIEWS.includes(view) ? { type: "open-view", view: view as DeepLinkView } : INVALID;
}

/**
 * The cached lists. A list that is not cached yet is loaded (or its loading joined): the link
 * that starts the application arrives before any view has asked for the lists. A list that
 * cannot be loaded counts as empty.
 */
async function vaultLists(client: QueryClient) {
  const [tasks, projects, areas] = await Promise.all([
    client.ensureQueryData(tasksQuery()).catch((): Task[] => []),
    client.ensureQueryData(projectsQuery()).catch((): Project[] => []),
    client.ensureQueryData(areasQuery()).catch((): Area[] => []),
  ]);
  return { tasks, projects, areas };
}

const navigate = (selection: Selection) => useNavigationStore.getState().navigate(selection);

async function openPath(path: string, client: QueryClient): Promise<boolean> {
  const { tasks, projects, areas } = await vaultLists(client);
  const task = tasks.find((candidate) => candidate.path === path);
  if (task) {
    navigate(taskHomeView(task, projects, areas));
    useTaskDetailStore.getState().openTask(task.id);
    return true;
  }
  const project = projects.find((candidate) => candidate.path === path);
  if (project) {
    navigate({ type: "project", id: project.id });
    return true;
  }
  const area = areas.find((candidate) => candidate.path === path);
  if (area) {
    navigate({ type: "area", id: area.id });
    return true;
  }
  return false;
}

function byTitle<T extends { title: string }>(list: readonly T[], title?: string): T | undefined {
  if (title === undefined) return undefined;
  const wanted = title.toLowerCase();
  return list.find((entity) => entity.title.toLowerCase() === wanted);
}

async function createTask(options: NewTaskLinkOptions, client: QueryClient): Promise<boolean> {
  const { projects, areas } = await vaultLists(client);
  const project = byTitle(projects, options.project);
  const area = byTitle(areas, options.area);
  const status = options.status ?? "inbox";
  const create: CreateTaskOptions = {
    title: options.title ?? "New Task",
    status,
    projectId: project?.title ?? null,
    areaId: area?.title ?? null,
    scheduled: options.scheduled ?? null,
    due: options.due ?? null,
    deferUntil: options.deferUntil ?? null,
  };
  try {
    const created = await commands.createTask(create);
    if (created.status === "error") return false;
    const task = created.data;
    appendTaskToCache(task, client);
    if (options.body !== undefined) {
      const updated = await commands.updateTask(taskUpdate(task.id, { body: options.body }));
      if (updated.status === "ok") replaceTaskInCache(updated.data, client);
    }
    if (status === "inbox") navigate({ type: "nav", id: "inbox" });
    else if (project) navigate({ type: "project", id: project.id });
    else if (area) navigate({ type: "area", id: area.id });
    else navigate({ type: "no-area" });
    useTaskDetailStore.getState().openTask(task.id, "title");
    return true;
  } catch {
    return false;
  }
}

/** Does what the link names; yields whether it did. */
export async function runDeepLink(
  command: DeepLinkCommand,
  client: QueryClient = queryClient,
): Promise<boolean> {
  switch (command.type) {
    case "open-path":
      return openPath(command.path, client);
    case "open-view":
      navigate(
        command.view === "no-area" ? { type: "no-area" } : { type: "nav", id: command.view },
      );
      return true;
    case "new":
      return createTask(command.options, client);
    case "invalid":
      return false;
  }
}

/** Un-minimises the page's window and gives it the focus; a failure is ignored. */
export async function bringMainWindowToFront(): Promise<void> {
  const window = getCurrentWindow();
  try {
    await window.unminimize();
    await window.setFocus();
  } catch {
    // The window stays where it is.
  }
}

/** Handles the links of one delivery one after another, each after the one before. */
export async function handleDeepLinks(
  urls: readonly string[],
  client: QueryClient = queryClient,
): Promise<void> {
  for (const url of urls) {
    try {
      if (await runDeepLink(parseDeepLink(url), client)) await bringMainWindowToFront();
    } catch {
      // One link's failure does not keep the next from being handled.
    }
  }
}

// The links the shell holds as current stay there across page loads; the last list this web
// view handled is remembered for its session, so that a reload does not act on it again.
export const HANDLED_LINKS_KEY = "quorla-deep-links-handled";

function rememberHandled(urls: readonly string[]): void {
  try {
    sessionStorage.setItem(HANDLED_LINKS_KEY, JSON.stringify(urls));
  } catch {
    // Without session storage a reload may handle the list again.
  }
}

function wasHandled(urls: readonly string[]): boolean {
  try {
    return sessionStorage.getItem(HANDLED_LINKS_KEY) === JSON.stringify(urls);
  } catch {
    return false;
  }
}

/**
 * Listens for links while the page lives. Once listening, it asks the shell for the current
 * links: the link that started the application arrived before the page could listen. Each
 * list is handled once: the current list is skipped when a delivery came in first (the shell
 * then holds that delivery's list, or a newer one that is delivered too) or when this web view
 * has already handled it before a reload.
 */
export function listenForDeepLinks(client: QueryClient = queryClient): () => void {
  let active = true;
  let delivered = false;
  let unlisten: (() => void) | undefined;
  onDeepLinks((urls) => {
    if (!active || !Array.isArray(urls)) return;
    delivered = true;
    rememberHandled(urls);
    void handleDeepLinks(urls, client);
  }).then(
    async (stop) => {
      if (!active) {
        stop();
        return;
      }
      unlisten = stop;
      const current = await currentDeepLinks().catch(() => null);
      if (!active || delivered || !Array.isArray(current) || wasHandled(current)) return;
      rememberHandled(current);
      await handleDeepLinks(current, client);
    },
    () => {},
  );
  return () => {
    active = false;
    unlisten?.();
  };
}

/** Mounted by the main window's root. */
export function useDeepLinks(): void {
  useEffect(() => listenForDeepLinks(), []);
}
