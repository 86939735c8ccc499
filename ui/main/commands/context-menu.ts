/**
 * Native context menus of tasks, projects and areas, built for each right-click from the
 * commands that offer themselves for that kind of entity. While a request runs, the entity is
 * the command context's target; the command chosen from the menu acts on it, also when the
 * shell reports the click after the menu has closed. One request at a time.
 */
import type { MouseEvent as ReactMouseEvent } from "react";
import type { Area, Project, Task } from "../../shared/bindings";
import { popupMenu, type MenuResource } from "../../shared/platform/menu";
import { getCommandContext, withContextMenuTarget } from "./context";
import { MenuBuilder } from "./native-menus";
import { executeCommand, getAllCommands, getCommandLabel } from "./registry";
import type { CommandContext, CommandDefinition, ContextMenuTarget, EntityType } from "./types";

const GROUP_ORDER = ["file", "tasks", "clipboard", "other"];
const TAKE_OVER_WAIT_MS = 10;

/** The commands in menu groups: file, tasks, clipboard, other, then any other group as met. */
export function contextMenuGroups(offered: readonly CommandDefinition[]): CommandDefinition[][] {
  const groups = new Map<string, CommandDefinition[]>(GROUP_ORDER.map((name) => [name, []]));
  for (const command of offered) {
    const name = command.group ?? "other";
    const group = groups.get(name);
    if (group) group.push(command);
    else groups.set(name, [command]);
  }
  return [...groups.values()].filter((group) => group.length > 0);
}

interface Request {
  cancelled: boolean;
}

// One request at a time, for the page.
let busy = false;
let current: Request | null = null;
// The handlers of the last menu shown stay until the next one is built: a click may be
// reported after the pop-up call has returned.
let lastShown: MenuBuilder | null = null;

const wait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function buildMenu(
  builder: MenuBuilder,
  groups: CommandDefinition[][],
  context: CommandContext,
): Promise<MenuResource> {
  const run = (id: string) => void executeCommand(id, context);
  const built = await Promise.all(
    groups.map(async (group) => {
      const made = await Promise.allSettled(
        group.map((command) =>
          builder.item({ id: command.id, text: getCommandLabel(command) }, run),
        ),
      );
      // An item that cannot be made is left out; the rest of the menu is built.
      return made.flatMap((result) => (result.status === "fulfilled" ? [result.value] : []));
    }),
  );
  const items: MenuResource[] = [];
  for (const group of built.filter((made) => made.length > 0)) {
    if (items.length > 0) {
      const separator = await builder.separator().catch(() => null);
      if (separator) items.push(separator);
    }
    items.push(...group);
  }
  return builder.menu(items);
}

/**
 * Opens the context menu of an entity and finishes when it has closed, or when the request was
 * dropped or cancelled. A request made while another is in progress cancels that one and, when
 * it has not let go within 10 ms, is dropped itself. Fails only on an unexpected error while
 * showing; the target and the busy flag are released in every case.
 */
export async function openContextMenu(
  target: ContextMenuTarget,
  context: CommandContext = getCommandContext(),
): Promise<void> {
  if (busy) {
    if (current) current.cancelled = true;
    await wait(TAKE_OVER_WAIT_MS);
    if (busy) return;
  }
  const request: Request = { cancelled: false };
  current = request;
  busy = true;
  try {
    context.setContextMenuTarget(target);
    if (request.cancelled) return;
    const available = getAllCommands(context);
    if (request.cancelled) return;
    const offered = available.filter((command) =>
      command.surfaces?.contextMenu?.includes(target.type),
    );
    if (offered.length === 0) return;
    const builder = new MenuBuilder();
    lastShown?.release();
    lastShown = builder;
    const menu = await buildMenu(
      builder,
      contextMenuGroups(offered),
      withContextMenuTarget(context, target),
    );
    if (request.cancelled) return;
    await popupMenu(menu);
  } finally {
    context.setContextMenuTarget(null);
    busy = false;
    current = null;
  }
}

export const openTaskContextMenu = (task: Task, context?: CommandContext) =>
  openContextMenu({ type: "task", entity: task }, context);

export const openProjectContextMenu = (project: Project, context?: CommandContext) =>
  openContextMenu({ type: "project", entity: project }, context);

export const openAreaContextMenu = (area: Area, context?: CommandContext) =>
  openContextMenu({ type: "area", entity: area }, context);

type EntityOf<T extends EntityType> = Extract<ContextMenuTarget, { type: T }>["entity"];

/**
 * The right-click handler of an element that shows an entity: the web view's own menu is
 * suppressed and the entity's menu opens at the pointer. A failure to show it is silent.
 */
export function entityContextMenuHandler<T extends EntityType>(type: T, entity: EntityOf<T>) {
  return (event: ReactMouseEvent | MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    openContextMenu({ type, entity } as ContextMenuTarget).catch(() => {});
  };
}
