/**
 * Building native menus from the page: every resource one build makes is collected, so that the
 * page can drop the click handlers of a menu once another has replaced it; an installer that
 * installs only the newest of overlapping builds; and a watch that tells when the cached data a
 * menu shows has changed.
 */
import type { QueryCache, QueryKey } from "@tanstack/react-query";
import {
  createMenu,
  createMenuItem,
  createPredefinedItem,
  createSubmenu,
  type MenuItemOptions,
  type MenuResource,
  type PredefinedMenuItem,
} from "../../shared/platform/menu";

/** Makes the resources of one menu and remembers them. */
export class MenuBuilder {
  readonly #made: MenuResource[] = [];

  async #keep(made: Promise<MenuResource>): Promise<MenuResource> {
    const resource = await made;
    this.#made.push(resource);
    return resource;
  }

  item(options: MenuItemOptions, onClick: (id: string) => void): Promise<MenuResource> {
    return this.#keep(createMenuItem(options, onClick));
  }

  predefined(item: PredefinedMenuItem, text?: string): Promise<MenuResource> {
    return this.#keep(createPredefinedItem(item, text));
  }

  separator(): Promise<MenuResource> {
    return this.predefined("Separator");
  }

  submenu(text: string, items: MenuResource[]): Promise<MenuResource> {
    return this.#keep(createSubmenu(text, items));
  }

  menu(items: MenuResource[]): Promise<MenuResource> {
    return this.#keep(createMenu(items));
  }

  /** Drops the page's click handlers of everything this builder made. */
  release(): void {
    for (const resource of this.#made.splice(0)) resource.release();
  }
}

/** Builds a whole menu with the builder and yields the menu to install. */
export type MenuBuild = (builder: MenuBuilder) => Promise<MenuResource>;

export interface MenuInstaller {
  /**
   * Builds a menu and installs it, unless a build that started later has been installed (or is
   * being installed) meanwhile: then this one is dropped and yields null. A failed build or
   * installation rejects and leaves the installed menu as it was.
   */
  rebuild(build: MenuBuild): Promise<MenuResource | null>;
}

/**
 * Builds may overlap (two triggers in quick succession) and finish in any order; without this,
 * the older one could be installed last and show what was true before the newer trigger (an
 * empty "Go" list after the data arrived).
 */
export function createMenuInstaller(install: (menu: MenuResource) => Promise<void>): MenuInstaller {
  let started = 0;
  let claimed = 0;
  let installed: { generation: number; builder: MenuBuilder } | null = null;

  return {
    async rebuild(build) {
      const generation = ++started;
      const builder = new MenuBuilder();
      let menu: MenuResource;
      try {
        menu = await build(builder);
      } catch (error) {
        builder.release();
        throw error;
      }
      if (generation < claimed) {
        builder.release();
        return null;
      }
      claimed = generation;
      try {
        await install(menu);
      } catch (error) {
        builder.release();
        throw error;
      }
      if (installed && installed.generation > generation) {
        builder.release();
        return null;
      }
      installed?.builder.release();
      installed = { generation, builder };
      return menu;
    },
  };
}

/** Whether a query key names areas or projects: their lists, or one area or project. */
export function namesAreasOrProjects(queryKey: QueryKey): boolean {
  return queryKey[0] === "vault" && (queryKey[1] === "areas" || queryKey[1] === "projects");
}

/**
 * Calls `onChange` when the data of a query that `concerns` admits has changed: other data has
 * arrived, or a query that held data is gone. Fetches starting, observers coming and going,
 * invalidations and answers equal to the data held (which the cache keeps as the same object)
 * are no change. Changes within one task are reported once. Yields the unsubscribe function.
 */
export function watchQueryData(
  cache: QueryCache,
  concerns: (queryKey: QueryKey) => boolean,
  onChange: () => void,
): () => void {
  const seen = new Map<string, unknown>();
  for (const query of cache.getAll()) {
    if (concerns(query.queryKey) && query.state.data !== undefined)
      seen.set(query.queryHash, query.state.data);
  }
  let pending = false;
  const changed = () => {
    if (pending) return;
    pending = true;
    queueMicrotask(() => {
      pending = false;
      onChange();
    });
  };
  return cache.subscribe((event) => {
    const { query } = event;
    if (!concerns(query.queryKey)) return;
    if (event.type === "removed") {
      if (seen.delete(query.queryHash)) changed();
      return;
    }
    const data: unknown = query.state.data;
    const known = seen.has(query.queryHash);
    if (known ? seen.get(query.queryHash) === data : data === undefined) return;
    if (data === undefined) seen.delete(query.queryHash);
    else seen.set(query.queryHash, data);
    changed();
  });
}
