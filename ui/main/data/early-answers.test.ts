import type { QueryClient } from "@tanstack/react-query";
import { afterEach, describe, expect, it } from "vitest";
import { installFakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { areasQuery } from "./areas";
import { vaultKeys } from "./keys";
import { projectsQuery } from "./projects";
import { createQueryClient } from "./query-client";
import { tasksQuery } from "./tasks";

afterEach(() => {
  delete window.__QUORLA_EARLY_ANSWERS__;
});

describe("the lists asked for as the page started", () => {
  type Fetch = (client: QueryClient, staleTime?: number) => Promise<unknown>;
  const lists: [string, string, Fetch, readonly string[]][] = [
    [
      "tasks",
      "list_tasks",
      (c, staleTime) => c.fetchQuery({ ...tasksQuery(), staleTime }),
      vaultKeys.tasks(),
    ],
    [
      "projects",
      "list_projects",
      (c, staleTime) => c.fetchQuery({ ...projectsQuery(), staleTime }),
      vaultKeys.projects(),
    ],
    [
      "areas",
      "list_areas",
      (c, staleTime) => c.fetchQuery({ ...areasQuery(), staleTime }),
      vaultKeys.areas(),
    ],
  ];
  it.each(lists)(
    "the first fetch of the %s takes its answer, later ones ask",
    async (_, command, fetch, key) => {
      const ipc = installFakeIpc();
      ipc.on(command, () => [{ id: "asked" }]);
      window.__QUORLA_EARLY_ANSWERS__ = { [command]: Promise.resolve([{ id: "early" }]) };
      const client = createQueryClient();
      await fetch(client);
      expect(client.getQueryData(key)).toEqual([{ id: "early" }]);
      expect(ipc.calls.filter((call) => call.cmd === command)).toHaveLength(0);

      await fetch(client, 0);
      expect(client.getQueryData(key)).toEqual([{ id: "asked" }]);
      expect(ipc.calls.filter((call) => call.cmd === command)).toHaveLength(1);
      client.clear();
    },
  );

  it.each([
    // The command's error value: reported, the fetch fails with its wording.
    ["an error value", { type: "notConfigured" }, /Vault not configured/],
    // The call itself could not be carried out: the Error as it is.
    ["an Error", new Error("no page interface"), /no page interface/],
  ] as const)("fails the first fetch on %s as the command would", async (_, failure, message) => {
    installFakeIpc().on("list_tasks", () => [task("a")]);
    const answer = Promise.reject(failure);
    answer.catch(() => {});
    window.__QUORLA_EARLY_ANSWERS__ = { list_tasks: answer };
    const client = createQueryClient();
    await expect(client.fetchQuery({ ...tasksQuery(), retry: false })).rejects.toThrow(message);
    // Taken: the next fetch asks.
    await expect(client.fetchQuery(tasksQuery())).resolves.toEqual([task("a")]);
    client.clear();
  });
});
