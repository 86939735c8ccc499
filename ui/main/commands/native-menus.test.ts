import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { MenuResource } from "../../shared/platform/menu";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { vaultKeys } from "../data/keys";
import {
  createMenuInstaller,
  namesAreasOrProjects,
  watchQueryData,
  type MenuBuilder,
} from "./native-menus";

let ipc: FakeIpc;
let nextRid: number;

beforeEach(() => {
  ipc = installFakeIpc();
  nextRid = 1;
  ipc.on("plugin:menu|new", () => [nextRid, String(nextRid++)]);
});

function deferred() {
  let resolve: () => void = () => {};
  const promise = new Promise<void>((done) => (resolve = done));
  return { promise, resolve };
}

/** A build of one item named `text` that waits for `gate` before it makes its menu. */
function build(text: string, gate: Promise<void>) {
  return async (builder: MenuBuilder): Promise<MenuResource> => {
    const item = await builder.item({ id: text, text }, () => {});
    await gate;
    return builder.menu([item]);
  };
}

describe("menu installer", () => {
  it("never installs an older build over a newer one", async () => {
    const installed: number[] = [];
    const installer = createMenuInstaller(async (menu) => void installed.push(menu.rid));
    const early = deferred();
    const late = deferred();
    // The first build reads the cache before the data arrived and finishes last.
    const stale = installer.rebuild(build("empty Go list", early.promise));
    const fresh = installer.rebuild(build("Go list with areas", late.promise));
    late.resolve();
    const freshMenu = await fresh;
    early.resolve();
    await expect(stale).resolves.toBeNull();
    expect(installed).toEqual([freshMenu?.rid]);
  });

  it("installs builds that finish in order, each replacing the one before", async () => {
    const installed: number[] = [];
    const installer = createMenuInstaller(async (menu) => void installed.push(menu.rid));
    const first = await installer.rebuild(build("one", Promise.resolve()));
    const second = await installer.rebuild(build("two", Promise.resolve()));
    expect(installed).toEqual([first?.rid, second?.rid]);
  });

  it("drops the click handlers of a replaced or dropped menu, and keeps the installed one's", async () => {
    const installer = createMenuInstaller(async () => {});
    const handlersAfter = async (run: () => Promise<unknown>) => {
      await run();
      return ipc.callbackCount();
    };
    const base = ipc.callbackCount();
    expect(await handlersAfter(() => installer.rebuild(build("a", Promise.resolve())))).toBe(
      base + 1,
    );
    // The second replaces the first: still one item's handler.
    expect(await handlersAfter(() => installer.rebuild(build("b", Promise.resolve())))).toBe(
      base + 1,
    );
    const gate = deferred();
    const stale = installer.rebuild(build("stale", gate.promise));
    await installer.rebuild(build("c", Promise.resolve()));
    gate.resolve();
    await stale;
    expect(ipc.callbackCount()).toBe(base + 1);
  });

  it("leaves the installed menu in place when a build or its installation fails", async () => {
    const installed: number[] = [];
    let refuse = false;
    const installer = createMenuInstaller(async (menu) => {
      if (refuse) throw "refused";
      installed.push(menu.rid);
    });
    await installer.rebuild(build("good", Promise.resolve()));
    await expect(
      installer.rebuild(async () => {
        throw new Error("build failed");
      }),
    ).rejects.toThrow("build failed");
    refuse = true;
    await expect(installer.rebuild(build("refused", Promise.resolve()))).rejects.toBe("refused");
    expect(installed).toHaveLength(1);
  });
});

describe("menu data watch", () => {
  it.each([
    [["vault", "areas"], true],
    [["vault", "projects"], true],
    [["vault", "projects", "p1"], true],
    [["vault", "tasks"], false],
    [["vault", "tasks", "t1"], false],
    [["preferences"], false],
  ])("%j names areas or projects: %s", (key, expected) => {
    expect(namesAreasOrProjects(key)).toBe(expected);
  });

  async function watched(client: QueryClient) {
    const onChange = vi.fn();
    const stop = watchQueryData(client.getQueryCache(), namesAreasOrProjects, onChange);
    const changes = async () => {
      await Promise.resolve();
      return onChange.mock.calls.length;
    };
    return { onChange, stop, changes };
  }

  it("reports one change per fetch that brings other data, none for an equal answer", async () => {
    const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
    const { changes, stop } = await watched(client);
    let answer = [area("a", { title: "Home" })];
    const fetchAreas = () =>
      client.fetchQuery({ queryKey: vaultKeys.areas(), queryFn: async () => answer, staleTime: 0 });

    await fetchAreas();
    expect(await changes()).toBe(1);
    // The same content again: the cache keeps the same list, so the menu shows nothing new.
    answer = [area("a", { title: "Home" })];
    await fetchAreas();
    expect(await changes()).toBe(1);
    // Invalidation alone, observers and tasks change nothing the menu shows.
    await client.invalidateQueries({ queryKey: vaultKeys.areas(), refetchType: "none" });
    client.setQueryData(vaultKeys.tasks(), [task("t")]);
    expect(await changes()).toBe(1);
    answer = [area("a", { title: "Home" }), area("b", { title: "Work" })];
    await fetchAreas();
    expect(await changes()).toBe(2);
    stop();
    client.setQueryData(vaultKeys.areas(), []);
    expect(await changes()).toBe(2);
  });

  it("reports a written project and a removed list, and counts changes within one task once", async () => {
    const client = new QueryClient();
    client.setQueryData(vaultKeys.projects(), [project("p")]);
    const { changes } = await watched(client);
    // Data present before the watch began is no change.
    client.setQueryData(vaultKeys.projects(), client.getQueryData(vaultKeys.projects()));
    expect(await changes()).toBe(0);
    client.setQueryData(vaultKeys.projects(), [project("p", { title: "Renamed" })]);
    client.setQueryData(vaultKeys.project("p"), project("p", { title: "Renamed" }));
    expect(await changes()).toBe(1);
    client.clear();
    expect(await changes()).toBe(2);
  });
});
