import { QueryClient } from "@tanstack/react-query";
import type { Area, CreateTaskOptions, Project, Task, TaskUpdate } from "../shared/bindings";
import { vaultKeys } from "../main/data/keys";
import { applyTaskUpdate } from "../main/data/tasks";
import { installFakeIpc, type FakeIpc } from "./fake-ipc";
import { task } from "./fixtures";

export interface VaultLists {
  tasks?: Task[];
  projects?: Project[];
  areas?: Area[];
}

export interface FakeVault {
  ipc: FakeIpc;
  /** The query cache, holding the lists. */
  client: QueryClient;
  createdOptions: () => CreateTaskOptions[];
  updates: () => TaskUpdate[];
}

/** A plain reference is written as a wikilink, as the vault does. */
const asReference = (text: string | null | undefined) =>
  !text ? null : text.startsWith("[[") ? text : `[[${text}]]`;

/**
 * A vault behind the fake page interface: the lists in the cache, create_task answering
 * "new-1", "new-2", ... as the vault would write them, update_task applying the update.
 */
export function installFakeVault({ tasks = [], projects = [], areas = [] }: VaultLists): FakeVault {
  const ipc = installFakeIpc();
  const client = new QueryClient({
    defaultOptions: { queries: { retry: false, staleTime: Infinity } },
  });
  let created = 0;
  ipc.on("create_task", ({ options }) => {
    const o = options as CreateTaskOptions;
    created += 1;
    return task(`new-${created}`, {
      title: o.title ?? "",
      status: o.status ?? "inbox",
      project: asReference(o.projectId),
      area: asReference(o.areaId),
      scheduled: o.scheduled ?? null,
      due: o.due ?? null,
      deferUntil: o.deferUntil ?? null,
    });
  });
  ipc.on("update_task", ({ update }) => {
    const u = update as TaskUpdate;
    const current = client.getQueryData<Task[]>(vaultKeys.tasks())!.find((t) => t.id === u.id)!;
    return applyTaskUpdate(current, u);
  });
  ipc.on("delete_task", () => null);
  client.setQueryData(vaultKeys.tasks(), tasks);
  client.setQueryData(vaultKeys.projects(), projects);
  client.setQueryData(vaultKeys.areas(), areas);
  return {
    ipc,
    client,
    createdOptions: () =>
      ipc.callsOf("create_task").map((args) => args.options as CreateTaskOptions),
    updates: () => ipc.callsOf("update_task").map((args) => args.update as TaskUpdate),
  };
}
