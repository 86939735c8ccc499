/**
 * The shell's native menus: resources made one by one (items, platform items, submenus, menus),
 * installed as the window's menu bar or shown as a pop-up at the pointer. Accelerators on items
 * are labels only: keys reach the page's own dispatcher.
 */
import { Channel, invoke, unregisterCallback } from "../ipc";

export type PredefinedMenuItem =
  | "Separator"
  | "Hide"
  | "HideOthers"
  | "ShowAll"
  | "Quit"
  | "CloseWindow"
  | "Undo"
  | "Redo"
  | "Cut"
  | "Copy"
  | "Paste"
  | "SelectAll"
  | "Minimize";

export interface MenuItemOptions {
  id: string;
  text: string;
  accelerator?: string;
  enabled?: boolean;
}

/** A created menu resource: its resource id and kind, as submenus and menus name their items. */
export interface MenuResource {
  rid: number;
  kind: "MenuItem" | "Predefined" | "Submenu" | "Menu";
  /** Drops the item's click handler on the page; call it when a rebuilt menu replaces this one. */
  release: () => void;
}

async function create(
  kind: MenuResource["kind"],
  options: Record<string, unknown>,
  onClick?: (id: string) => void,
): Promise<MenuResource> {
  const args: Record<string, unknown> = { kind, options };
  const channel = onClick ? new Channel<string>(onClick) : undefined;
  if (channel) args.handler = channel;
  const release = () => {
    if (channel) unregisterCallback(channel.id);
  };
  try {
    const [rid] = await invoke<[number, string]>("plugin:menu|new", args);
    return { rid, kind, release };
  } catch (error) {
    release();
    throw error;
  }
}

const itemRefs = (items: MenuResource[]) => items.map((item) => [item.rid, item.kind]);

export function createMenuItem(
  options: MenuItemOptions,
  onClick: (id: string) => void,
): Promise<MenuResource> {
  const { accelerator, ...rest } = options;
  return create("MenuItem", accelerator ? { ...rest, accelerator } : { ...rest }, onClick);
}

export function createPredefinedItem(
  item: PredefinedMenuItem,
  text?: string,
): Promise<MenuResource> {
  return create("Predefined", text === undefined ? { item } : { item, text });
}

export function createSubmenu(text: string, items: MenuResource[]): Promise<MenuResource> {
  return create("Submenu", { text, items: itemRefs(items) });
}

export function createMenu(items: MenuResource[]): Promise<MenuResource> {
  return create("Menu", { items: itemRefs(items) });
}

/** Shows the menu as the calling window's menu bar, replacing the previous one. */
export function setAsAppMenu(menu: MenuResource): Promise<void> {
  return invoke<void>("plugin:menu|set_as_app_menu", { rid: menu.rid });
}

/** Shows the menu at the pointer; resolves once it has closed (a chosen item has reported). */
export function popupMenu(menu: MenuResource): Promise<void> {
  return invoke<void>("plugin:menu|popup", { rid: menu.rid });
}
