import type { QueryClient } from "@tanstack/react-query";
import type { AppPreferences, Area, Project } from "../../shared/bindings";
import { openUrl } from "../../shared/platform/opener";
import { appendTaskToCache, removeTaskFromCache, replaceTaskInCache } from "../data/cache";
import { preferenceKeys, vaultKeys } from "../data/keys";
import { finishPendingWrites } from "../data/pending-writes";
import { currentTask } from "../data/task-bodies";
import { queryClient } from "../data/query-client";
import { notify } from "../startup/notifications";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import type { CommandContext, ContextMenuTarget } from "./types";

/**
 * A command context over the page's stores and the given cache. It holds nothing of its own but
 * the context-menu target: every other member reads or calls the stores and the cache at the
 * moment it is used.
 */
export function createCommandContext(client: QueryClient = queryClient): CommandContext {
  let target: ContextMenuTarget | null = null;
  const preferences = () => client.getQueryData<AppPreferences>(preferenceKeys.preferences());
  const areas = () => client.getQueryData<Area[]>(vaultKeys.areas()) ?? [];
  const navigation = () => useNavigationStore.getState();
  const detail = () => useTaskDetailStore.getState();

  return {
    openPreferences: () => useUIStore.getState().setPreferencesOpen(true),
    isObsidianEnabled: () => preferences()?.showObsidianFeatures === true,
    showToast: (message, type = "info") => void notify[type](message),
    navigateToView: (id) => navigation().navigate({ type: "nav", id }),
    navigateToArea: (id) => navigation().navigate({ type: "area", id }),
    navigateToProject: (id) => navigation().navigate({ type: "project", id }),
    navigateToNoArea: () => navigation().navigate({ type: "no-area" }),
    goBack: () => navigation().goBack(),
    goForward: () => navigation().goForward(),
    canGoBack: () => navigation().canGoBack(),
    canGoForward: () => navigation().canGoForward(),
    getAreas: areas,
    getProjects: () => client.getQueryData<Project[]>(vaultKeys.projects()) ?? [],
    collapseAllAreas: () =>
      useUIStore.getState().collapseAllAreas(
        areas()
          .filter((area) => area.status !== "archived")
          .map((a) => a.id),
      ),
    expandAllAreas: () => useUIStore.getState().expandAllAreas(),
    openExternalUrl: (url) => openUrl(url),
    get selectedTaskId() {
      return detail().openTaskId;
    },
    getSelectedTask() {
      const id = detail().openTaskId;
      if (id === null) return null;
      return currentTask(client, id) ?? null;
    },
    openTask: (id) => detail().openTask(id),
    focusField: (field) => detail().focusField(field),
    // The task carries its own id; the id argument names the entry it replaces.
    updateTaskInCache: (_id, task) => replaceTaskInCache(task, client),
    finishPendingWrites: () => finishPendingWrites(client),
    addTaskToCache: (task) => appendTaskToCache(task, client),
    deleteTaskFromCache: (id) => {
      if (detail().openTaskId === id) detail().closeTask();
      removeTaskFromCache(id, client);
    },
    isPermanentDeleteEnabled: () => preferences()?.permanentDeleteTasks === true,
    getContextMenuTarget: () => target,
    setContextMenuTarget: (next) => {
      target = next;
    },
  };
}

/**
 * The same context with the context-menu target fixed: the command chosen from a context menu
 * acts on the entity that was right-clicked, even when the click is reported after the shared
 * target has been cleared.
 */
export function withContextMenuTarget(
  context: CommandContext,
  target: ContextMenuTarget,
): CommandContext {
  return Object.create(context, {
    getContextMenuTarget: { value: () => target },
    setContextMenuTarget: { value: () => {} },
  }) as CommandContext;
}

/**
 * The same context with the focus the availability rules see fixed: the palette's search field
 * has the focus while the palette is open, but the task commands are judged by the element that
 * had it before the palette opened.
 */
export function withFocusedElement(
  context: CommandContext,
  element: Element | null,
): CommandContext {
  return Object.create(context, {
    focusedElement: { value: () => element },
  }) as CommandContext;
}

let shared: CommandContext | undefined;

/** The page's one command context, handed to every surface and every command. */
export function getCommandContext(): CommandContext {
  shared ??= createCommandContext();
  return shared;
}
