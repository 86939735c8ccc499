import { act, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { MutationObserver, type QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Task, TaskUpdate } from "../../shared/bindings";
import { bodyBase } from "../../shared/note-body";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { queryWrapper } from "../../test/query-wrapper";
import { onBeforeClose, STORAGE_SETTLE_MS } from "../../shared/before-close";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { createQueryClient } from "./query-client";
import { finishPendingWrites, finishWritesBeforeClose } from "./pending-writes";
import { onBodyRefused } from "./body-refusals";
import { appendTaskToCache, replaceTaskInCache } from "./cache";
import { currentTask, withBodies } from "./task-bodies";
import { describeVaultError } from "./errors";
import { vaultKeys } from "./keys";
import {
  createEntityLookups,
  EntityLookupsProvider,
  useEntityLookups,
  useVaultData,
} from "./lookups";
import { useUpdateProject } from "./projects";
import {
  applyTaskUpdate,
  taskUpdate,
  useCreateTask,
  useDeleteTask,
  useTask,
  useTaskRow,
  useTasks,
  useUpdateTask,
} from "./tasks";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const writeError = { type: "writeError", path: "/vault/tasks/a.md", message: "disk full" };

describe("describeVaultError", () => {
  it.each([
    [
      { type: "notConfigured", message: "Vault not initialized" },
      "Vault not configured. Please set up your task directories in preferences.",
    ],
    [{ type: "fileNotFound", path: "/a.md" }, "File not found: /a.md"],
    [
      { type: "entityNotFound", entity_type: "Task", id: "0123456789abcdef" },
      "Task not found: 0123456789abcdef",
    ],
    [{ type: "readError", path: "/a", message: "denied" }, "Failed to read file: denied"],
    [{ type: "writeError", path: "/a", message: "full" }, "Failed to write file: full"],
    [{ type: "parseError", path: "/a", message: "bad yaml" }, "Failed to parse file: bad yaml"],
    [
      { type: "validationError", field: "entity_type", message: "Unknown entity type: x" },
      "Validation error (entity_type): Unknown entity type: x",
    ],
    [{ type: "watcherError", message: "gone" }, "File watcher error: gone"],
    [{ type: "internal", message: "oops" }, "Internal error: oops"],
    [
      { type: "changedOutside", path: "/t/a.md", body: "theirs" },
      "Changed outside the app: /t/a.md",
    ],
    [{ type: "somethingNew", message: "?" }, "Unknown error occurred"],
    ["invalid args `id` for command `get_task`", "Unknown error occurred"],
    [null, "Unknown error occurred"],
  ])("words %j as %j", (error, wording) => {
    expect(describeVaultError(error)).toBe(wording);
  });
});

describe("entity lookups", () => {
  const areas = [
    area("a1", { title: "Work" }),
    area("a2", { title: "Home", status: "archived" }),
    area("a3", { title: "work" }),
    area("a4", { title: "Homework" }),
  ];
  const projects = [
    project("p1", { title: "Launch", area: "[[Work]]", status: "in-progress" }),
    project("p2", { title: "Chores", area: "[[Homework]]", status: "done" }),
    project("p3", { title: "Loose", area: "", status: "paused" }),
    project("p4", { title: "Empty" }),
    project("p5", { title: "Web", area: "[[Areas/Work|W]]" }),
    project("p6", { title: "Website", area: "Work" }),
  ];
  const tasks = [
    task("t1", { project: "[[Launch]]", status: "done" }),
    task("t2", { project: "[[Launch]]", status: "dropped" }),
    task("t3", { project: "[[Launch]]", status: "ready" }),
    task("t4", { area: "[[Work]]" }),
    task("t5", { area: "[[Work]]", project: "[[Launch]]" }),
    task("t6", { area: "", project: null }),
    task("t7", { project: "[[Website]]", status: "done" }),
    task("t8", { project: "[[Website#Launch]]", area: "[[Home]]" }),
    task("t9", { area: "[[Homework]]" }),
  ];
  const lookups = createEntityLookups(tasks, projects, areas);
  const ids = (items: { id: string }[]) => items.map((item) => item.id);

  it("finds members by the title their reference names, case-sensitively", () => {
    // "[[Homework]]" holds "Home" and "work": it names neither.
    expect(ids(lookups.getProjectsByAreaId("a1"))).toEqual(["p1", "p5", "p6"]);
    expect(ids(lookups.getProjectsByAreaId("a2"))).toEqual([]);
    expect(ids(lookups.getProjectsByAreaId("a3"))).toEqual([]);
    expect(ids(lookups.getProjectsByAreaId("a4"))).toEqual(["p2"]);
    expect(ids(lookups.getProjectsByAreaId("nope"))).toEqual([]);
    expect(ids(lookups.getAreaDirectTasks("a1"))).toEqual(["t4"]);
    expect(ids(lookups.getAreaDirectTasks("a4"))).toEqual(["t9"]);
    expect(ids(lookups.getTasksByProjectId("p1"))).toEqual(["t1", "t2", "t3", "t5"]);
    expect(ids(lookups.getTasksByProjectId("p5"))).toEqual([]);
    expect(ids(lookups.getTasksByProjectId("p6"))).toEqual(["t7", "t8"]);
    expect(lookups.getTaskCounts("p5")).toEqual({ taskCount: 0, completedTaskCount: 0 });
    expect(lookups.getTaskCounts("p6")).toEqual({ taskCount: 2, completedTaskCount: 1 });
  });

  it("finds orphans and active entities", () => {
    expect(ids(lookups.getOrphanProjects())).toEqual(["p3", "p4"]);
    expect(ids(lookups.getOrphanTasks())).toEqual(["t6"]);
    expect(ids(lookups.getActiveProjects())).toEqual(["p1", "p4", "p5", "p6"]);
    expect(ids(lookups.getActiveAreas())).toEqual(["a1", "a3", "a4"]);
    expect(lookups.getTaskById("t3")?.status).toBe("ready");
    expect(lookups.getAreaById("zz")).toBeUndefined();
  });

  it("computes completion and counts", () => {
    const three = createEntityLookups(tasks.slice(0, 3), projects, areas);
    expect(three.getProjectCompletion("p1")).toBe(67);
    expect(three.getTaskCounts("p1")).toEqual({ taskCount: 3, completedTaskCount: 2 });
    expect(lookups.getProjectCompletion("p4")).toBe(0);
    expect(lookups.getProjectCompletion("missing")).toBe(0);
    expect(lookups.getTaskCounts("missing")).toEqual({ taskCount: 0, completedTaskCount: 0 });
  });

  it("are made once per change of the lists for every part inside the provider", async () => {
    const client = createQueryClient();
    client.setQueryData(vaultKeys.tasks(), tasks);
    client.setQueryData(vaultKeys.projects(), projects);
    client.setQueryData(vaultKeys.areas(), areas);
    const Query = queryWrapper(client);
    const wrapper = ({ children }: { children: ReactNode }) => (
      <Query>
        <EntityLookupsProvider>{children}</EntityLookupsProvider>
      </Query>
    );
    const { result, rerender } = renderHook(() => [useEntityLookups(), useEntityLookups()], {
      wrapper,
    });
    const [first, second] = result.current;
    expect(second).toBe(first);
    rerender();
    expect(result.current[0]).toBe(first);
    act(() => client.setQueryData(vaultKeys.tasks(), tasks.slice(1)));
    await waitFor(() => expect(result.current[0]).not.toBe(first));
    expect(result.current[1]).toBe(result.current[0]);
    expect(ids(result.current[0].getTasksByProjectId("p1"))).toEqual(["t2", "t3", "t5"]);
    client.clear();
  });
});

describe("vault data layer", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  const toastError = vi.mocked(toast.error);

  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
    toastError.mockClear();
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });

  const hook = <T,>(fn: () => T) => renderHook(fn, { wrapper: queryWrapper(client) });
  const cachedTasks = () => client.getQueryData<Task[]>(vaultKeys.tasks());

  it.each([
    ["body", "Typed notes", false],
    ["updatedAt", "2025-03-02T08:30:00Z", false],
    ["title", "Renamed", true],
    ["status", "done", true],
    ["due", "2025-04-01", true],
    ["project", "[[Launch]]", true],
  ] as const)(
    "a change of %s to %j re-renders the rows: %s; the task itself always follows",
    async (field, value, rowsChange) => {
      const before = [task("a", { body: "Old notes" }), task("b")];
      client.setQueryData(vaultKeys.tasks(), before);
      let renders = 0;
      const { result } = hook(() => {
        renders += 1;
        return { rows: useVaultData().tasks, row: useTaskRow("a"), task: useTask("a") };
      });
      await waitFor(() => expect(result.current.rows).toHaveLength(2));
      const shown = result.current;
      const rendersBefore = renders;

      act(() => replaceTaskInCache({ ...before[0], [field]: value }, client));
      await waitFor(() => expect(result.current.task?.[field]).toBe(value));
      expect(cachedTasks()?.[0][field]).toBe(value);
      expect(result.current.rows === shown.rows).toBe(!rowsChange);
      expect(result.current.row === shown.row).toBe(!rowsChange);
      if (rowsChange) expect(result.current.rows[0][field]).toBe(value);
      // Only the fresh task's observer had something new to show.
      expect(renders - rendersBefore).toBe(1);

      // A later change of what rows show brings the whole new list, the body included.
      act(() => replaceTaskInCache({ ...cachedTasks()![0], area: "[[Home]]" }, client));
      await waitFor(() => expect(result.current.rows[0].area).toBe("[[Home]]"));
      expect(result.current.rows[0][field]).toBe(value);
    },
  );

  describe("a body write", () => {
    const stamp = "2030-01-01T00:00:00Z";
    /** The vault's side: each update applied to the file, held until `release`. */
    function vault(first: Task) {
      const files = new Map([[first.id, first]]);
      const waiting: (() => void)[] = [];
      ipc.on("update_task", (args) => {
        const update = args.update as TaskUpdate;
        return new Promise<Task>((resolve, reject) =>
          waiting.push(() => {
            if (update.body === "fails") return reject(writeError);
            const next = { ...applyTaskUpdate(files.get(update.id)!, update), updatedAt: stamp };
            files.set(update.id, next);
            resolve(next);
          }),
        );
      });
      return {
        files,
        release: async () => {
          await waitFor(() => expect(waiting.length).toBeGreaterThan(0));
          act(() => waiting.shift()!());
        },
      };
    }

    function watch() {
      return hook(() => ({
        rows: useTasks().data,
        task: useTask("a"),
        update: useUpdateTask(),
      }));
    }

    it("leaves the tasks list as it was, while the task, the selected task and the recent order show the new body and time", async () => {
      const list = [task("a", { body: "Old" }), task("b")];
      client.setQueryData(vaultKeys.tasks(), list);
      const { release } = vault(list[0]);
      const { result } = watch();
      await waitFor(() => expect(result.current.rows).toBe(list));

      act(() => result.current.update.mutate(taskUpdate("a", { body: "New" })));
      await waitFor(() => expect(result.current.task?.body).toBe("New"));
      await release();
      await waitFor(() => expect(result.current.task?.updatedAt).toBe(stamp));
      expect(result.current.task).toMatchObject({ body: "New", title: "Task a" });
      expect(cachedTasks()).toBe(list);
      expect(result.current.rows).toBe(list);
      expect(currentTask(client, "a")).toEqual(result.current.task);
      expect(withBodies(client, list).map((t) => [t.id, t.body, t.updatedAt])).toEqual([
        ["a", "New", stamp],
        ["b", "", list[1].updatedAt],
      ]);

      // A change the rows show takes the newest body into the list.
      act(() => result.current.update.mutate(taskUpdate("a", { title: "Renamed" })));
      await waitFor(() =>
        expect(cachedTasks()?.[0]).toMatchObject({ title: "Renamed", body: "New" }),
      );
      await release();
      await waitFor(() => expect(result.current.update.isSuccess).toBe(true));
      expect(cachedTasks()?.[0]).toMatchObject({ title: "Renamed", body: "New", updatedAt: stamp });
      expect(result.current.task).toEqual(cachedTasks()?.[0]);
    });

    it("that fails for good shows the body the vault took last", async () => {
      const list = [task("a", { body: "Old" })];
      client.setQueryData(vaultKeys.tasks(), list);
      const { release, files } = vault(list[0]);
      const { result } = watch();
      act(() => result.current.update.mutate(taskUpdate("a", { body: "Kept" })));
      await release();
      await waitFor(() => expect(files.get("a")?.body).toBe("Kept"));
      act(() => result.current.update.mutate(taskUpdate("a", { body: "fails" })));
      await waitFor(() => expect(result.current.task?.body).toBe("fails"));
      await release();
      await release();
      await waitFor(() => expect(result.current.update.isError).toBe(true));
      expect(result.current.task?.body).toBe("Kept");
      expect(cachedTasks()).toBe(list);
    });

    // The write fails for good: the file as it was, or only the folder's flush failed.
    it.each([
      ["leaves the file as it was", false],
      ["has its text in place", true],
    ])(
      "after a write that failed and %s, the next, edited from the failed text, is written",
      async (_case, inPlace) => {
        vi.useFakeTimers({ shouldAdvanceTime: true });
        let file = "one";
        let failing = true;
        ipc.on("update_task", (args) => {
          const update = args.update as TaskUpdate;
          if (update.bodyBase !== bodyBase(file))
            throw { type: "changedOutside", path: "/vault/tasks/a.md", body: file };
          if (failing) {
            if (inPlace) file = update.body!;
            throw writeError;
          }
          file = update.body!;
          return task("a", { body: file });
        });
        client.setQueryData(vaultKeys.tasks(), [task("a", { body: "one" })]);
        const refused = vi.fn();
        const stop = onBodyRefused(client, "a", refused);
        const { result } = hook(() => useUpdateTask());
        const write = (body: string, from: string) =>
          act(() => result.current.mutate(taskUpdate("a", { body, bodyBase: bodyBase(from) })));

        write("two", "one");
        await vi.advanceTimersByTimeAsync(3_000);
        await waitFor(() => expect(result.current.isError).toBe(true));
        expect(toastError).toHaveBeenCalledTimes(1);
        failing = false;
        write("three", "two");
        await waitFor(() => expect(result.current.isSuccess).toBe(true));
        expect(file).toBe("three");
        expect(refused).not.toHaveBeenCalled();
        write("four", "three");
        await waitFor(() => expect(file).toBe("four"));
        const bases = ipc
          .callsOf("update_task")
          .map((args) => (args.update as TaskUpdate).bodyBase);
        expect(bases.at(-1)).toBe(bodyBase("three"));
        expect(refused).not.toHaveBeenCalled();
        stop();
      },
    );

    // The file as a fetch brings it: changed outside, or put back exactly as the list held it.
    it.each([
      ["changed outside", { body: "Theirs", updatedAt: "2031-01-01T00:00:00Z" }],
      ["put back as the list held it", {}],
    ])("gives way to a fetched list: the file %s", async (_case, file) => {
      const list = [task("a", { body: "Old" })];
      client.setQueryData(vaultKeys.tasks(), list);
      const { release } = vault(list[0]);
      const { result } = watch();
      act(() => result.current.update.mutate(taskUpdate("a", { body: "Mine" })));
      await release();
      await waitFor(() => expect(result.current.update.isSuccess).toBe(true));
      expect(result.current.task?.body).toBe("Mine");

      const fetched = { ...list[0], ...file };
      ipc.on("list_tasks", () => [fetched]);
      await act(() => client.invalidateQueries({ queryKey: vaultKeys.tasks() }));
      await waitFor(() => expect(result.current.task).toEqual(fetched));
      expect(currentTask(client, "a")).toEqual(fetched);
    });
  });

  it("loads the lists and reports a failed load with a toast per attempt", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    ipc.on("list_tasks", () => [task("a")]).on("list_projects", () => []);
    ipc.on("list_areas", () => {
      throw { type: "notConfigured", message: "Vault not initialized" };
    });
    const { result } = hook(() => useVaultData());
    await vi.advanceTimersByTimeAsync(1_500);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(result.current.tasks.map((t) => t.id)).toEqual(["a"]);
    expect(result.current.areas).toEqual([]);
    expect(result.current.error?.message).toBe(
      "Vault not configured. Please set up your task directories in preferences.",
    );
    expect(toastError.mock.calls).toEqual([
      [
        "Loading areas failed",
        {
          description: "Vault not configured. Please set up your task directories in preferences.",
        },
      ],
      [
        "Loading areas failed",
        {
          description: "Vault not configured. Please set up your task directories in preferences.",
        },
      ],
    ]);
  });

  it("counts a rejection with an Error object as a failed attempt without a toast", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    ipc.on("list_tasks", () => {
      throw new Error("transport");
    });
    const { result } = hook(() => useTasks());
    await vi.advanceTimersByTimeAsync(1_500);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(ipc.callsOf("list_tasks")).toHaveLength(2);
    expect(toastError).not.toHaveBeenCalled();
  });

  it("shows an update at once without a per-task entry, then the vault's answer", async () => {
    client.setQueryData(vaultKeys.tasks(), [task("a", { title: "Old" })]);
    let answer!: (value: Task) => void;
    ipc.on("update_task", () => new Promise<Task>((resolve) => (answer = resolve)));
    const { result } = hook(() => useUpdateTask());
    act(() => result.current.mutate(taskUpdate("a", { title: "New" })));
    await waitFor(() => expect(ipc.callsOf("update_task")).toHaveLength(1));
    expect(cachedTasks()?.[0].title).toBe("New");
    const stored = task("a", { title: "New", updatedAt: "2030-01-01T00:00:00Z" });
    answer(stored);
    await waitFor(() => expect(cachedTasks()?.[0]).toEqual(stored));
    expect(client.getQueryData(vaultKeys.task("a"))).toEqual(stored);
  });

  it("applies an update optimistically from the per-task entry, an empty text clearing the reference", async () => {
    const before = task("a", { project: "[[Launch]]", due: "2025-03-10", title: "T" });
    client.setQueryData(vaultKeys.tasks(), [task("z"), before]);
    client.setQueryData(vaultKeys.task("a"), before);
    let answer!: (value: Task) => void;
    ipc.on("update_task", () => new Promise<Task>((resolve) => (answer = resolve)));
    const { result } = hook(() => useUpdateTask());
    act(() => result.current.mutate(taskUpdate("a", { project: "", title: "", body: "" })));
    await waitFor(() => expect(cachedTasks()?.[1].project).toBeNull());
    expect(cachedTasks()?.[1]).toMatchObject({ title: "", body: "", due: "2025-03-10" });
    expect(ipc.callsOf("update_task")[0]).toEqual({
      update: taskUpdate("a", { project: "", title: "", body: "" }),
    });
    answer({ ...before, project: null, title: "" });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(cachedTasks()?.[1].project).toBeNull();
  });

  it.each([
    ["with", true],
    ["without", false],
  ])(
    "shows an update at once %s a per-task entry, retries it once, then rolls back and toasts once",
    async (_case, entry) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      const before = task("a", { status: "ready" });
      client.setQueryData(vaultKeys.tasks(), [task("z"), before]);
      if (entry) client.setQueryData(vaultKeys.task("a"), before);
      let answer!: () => void;
      ipc.on("update_task", () => {
        return new Promise((_resolve, reject) => (answer = () => reject(writeError)));
      });
      const { result } = hook(() => useUpdateTask());
      act(() => result.current.mutate(taskUpdate("a", { status: "done" })));
      // Shown before the vault has answered.
      await waitFor(() => expect(cachedTasks()?.[1].status).toBe("done"));
      expect(ipc.callsOf("update_task")).toHaveLength(1);
      act(() => answer());
      await waitFor(() => expect(result.current.failureCount).toBe(1));
      expect(toastError).not.toHaveBeenCalled();
      await vi.advanceTimersByTimeAsync(1_000);
      await waitFor(() => expect(ipc.callsOf("update_task")).toHaveLength(2));
      act(() => answer());
      await waitFor(() => expect(result.current.isError).toBe(true));
      expect(toastError).toHaveBeenCalledTimes(1);
      expect(toastError).toHaveBeenCalledWith("Updating task failed", {
        description: "Failed to write file: disk full",
      });
      expect(result.current.error?.message).toBe("Failed to write file: disk full");
      expect(cachedTasks()).toEqual([task("z"), before]);
      expect(client.getQueryData(vaultKeys.task("a"))).toEqual(before);
    },
  );

  it("a body refused as changed outside is told to the task's editor at once, rolled back, not retried, not toasted", async () => {
    const before = task("a", { body: "mine" });
    client.setQueryData(vaultKeys.tasks(), [before]);
    const refusal = { type: "changedOutside", path: before.path, body: "theirs" };
    ipc.on("update_task", () => Promise.reject(refusal));
    const told: [string, boolean][] = [];
    const { result } = hook(() => useUpdateTask());
    const stop = onBodyRefused(client, "a", (body) => told.push([body, client.isMutating() > 0]));
    const other = vi.fn();
    const stopOther = onBodyRefused(client, "b", other);
    act(() => result.current.mutate(taskUpdate("a", { body: "mine!", bodyBase: "0badbase" })));
    await waitFor(() => expect(result.current.isError).toBe(true));
    // Told while the write was still pending: before the cache can hand the editor a text.
    expect(told).toEqual([["theirs", true]]);
    expect(other).not.toHaveBeenCalled();
    expect(ipc.callsOf("update_task")).toHaveLength(1);
    expect(toastError).not.toHaveBeenCalled();
    expect(cachedTasks()).toEqual([before]);
    stop();
    stopOther();
  });

  it.each([
    ["succeeds on its retry", 1, { title: "Second", status: "done" }],
    ["fails for good", 2, { title: "Second", status: "ready" }],
  ])(
    "sends a newer update of a task only after an older one that %s, so the older never lands last",
    async (_case, failures, after) => {
      vi.useFakeTimers({ shouldAdvanceTime: true });
      let stored = task("a", { title: "T", status: "ready" });
      client.setQueryData(vaultKeys.tasks(), [task("z"), stored]);
      client.setQueryData(vaultKeys.task("a"), stored);
      let failuresLeft = failures;
      ipc.on("update_task", (args) => {
        const update = args.update as TaskUpdate;
        if (update.status !== null && failuresLeft-- > 0) throw writeError;
        stored = applyTaskUpdate(stored, update);
        return stored;
      });
      const older = hook(() => useUpdateTask()).result;
      const newer = hook(() => useUpdateTask()).result;
      act(() => older.current.mutate(taskUpdate("a", { title: "First", status: "done" })));
      await waitFor(() => expect(older.current.failureCount).toBe(1));
      // Asked while the older one waits for its retry: shown at once, sent after it.
      act(() => newer.current.mutate(taskUpdate("a", { title: "Second" })));
      await waitFor(() =>
        expect(client.getQueryData(vaultKeys.task("a"))).toMatchObject({
          title: "Second",
          status: "done",
        }),
      );
      expect(ipc.callsOf("update_task")).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1_000);
      await waitFor(() => expect(newer.current.isSuccess).toBe(true));
      expect(ipc.callsOf("update_task").map((args) => (args.update as TaskUpdate).title)).toEqual([
        "First",
        "First",
        "Second",
      ]);
      expect(stored).toMatchObject(after);
      expect(client.getQueryData(vaultKeys.task("a"))).toEqual(stored);
      expect(cachedTasks()).toEqual([task("z"), stored]);
    },
  );

  it("keeps updates of different tasks independent of each other's failures", async () => {
    ipc.on("update_task", (args) => {
      const update = args.update as TaskUpdate;
      if (update.id === "a") return new Promise(() => {});
      return applyTaskUpdate(task(update.id), update);
    });
    const { result } = hook(() => useUpdateTask());
    act(() => result.current.mutate(taskUpdate("a", { title: "Hangs" })));
    act(() => result.current.mutate(taskUpdate("b", { title: "Goes" })));
    await waitFor(() =>
      expect(client.getQueryData(vaultKeys.task("b"))).toMatchObject({ title: "Goes" }),
    );
  });

  it("puts a task whose delete failed back at its old place, without its per-task entry", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const list = [task("a"), task("b"), task("c")];
    client.setQueryData(vaultKeys.tasks(), list);
    client.setQueryData(vaultKeys.task("b"), list[1]);
    ipc.on("delete_task", () => {
      throw writeError;
    });
    const { result } = hook(() => useDeleteTask());
    act(() => result.current.mutate("b"));
    await waitFor(() => expect(cachedTasks()?.map((t) => t.id)).toEqual(["a", "c"]));
    expect(ipc.callsOf("delete_task")[0]).toEqual({ id: "b", permanent: true });
    await vi.advanceTimersByTimeAsync(1_000);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(cachedTasks()?.map((t) => t.id)).toEqual(["a", "b", "c"]);
    expect(client.getQueryData(vaultKeys.task("b"))).toBeUndefined();
    expect(ipc.callsOf("delete_task")).toHaveLength(2);
    expect(toastError.mock.calls.map((call) => call[0])).toEqual(["Deleting task failed"]);
  });

  it("starts a one-task list when creating with no list cached, and never lists a task twice", async () => {
    const created = task("n", { title: "" });
    ipc.on("create_task", () => created);
    const { result } = hook(() => useCreateTask());
    await act(() => result.current.mutateAsync({ title: "" }));
    expect(cachedTasks()).toEqual([created]);
    expect(client.getQueryData(vaultKeys.task("n"))).toEqual(created);

    // A refetch that already holds the new task: the answer replaces it by id.
    client.setQueryData(vaultKeys.tasks(), [task("a"), { ...created, title: "from disk" }]);
    await act(() => result.current.mutateAsync({ title: "" }));
    expect(cachedTasks()?.map((t) => [t.id, t.title])).toEqual([
      ["a", "Task a"],
      ["n", ""],
    ]);
    appendTaskToCache(created, client);
    expect(cachedTasks()).toHaveLength(2);
  });

  it("updates a project optimistically and restores both snapshots on failure", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    const before = project("p", { area: "[[Work]]", description: "d" });
    client.setQueryData(vaultKeys.projects(), [before]);
    client.setQueryData(vaultKeys.project("p"), before);
    ipc.on("update_project", () => {
      throw writeError;
    });
    const { result } = hook(() => useUpdateProject());
    act(() =>
      result.current.mutate({
        id: "p",
        title: null,
        status: "done",
        area: "",
        description: null,
        startDate: null,
        endDate: null,
        body: null,
      }),
    );
    await waitFor(() =>
      expect(client.getQueryData(vaultKeys.project("p"))).toMatchObject({
        status: "done",
        area: null,
        description: "d",
      }),
    );
    await vi.advanceTimersByTimeAsync(1_000);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(client.getQueryData(vaultKeys.projects())).toEqual([before]);
    expect(client.getQueryData(vaultKeys.project("p"))).toEqual(before);
    expect(toastError).toHaveBeenCalledWith("Updating project failed", {
      description: "Failed to write file: disk full",
    });
  });
});

describe("finishing pending writes", () => {
  let client: QueryClient;
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });

  it("runs the waiting flushes, then waits for the writes they and others started, up to a limit", async () => {
    vi.useFakeTimers();
    const answers: (() => void)[] = [];
    const write = () =>
      void new MutationObserver(client, {
        mutationFn: () => new Promise<void>((resolve) => answers.push(resolve)),
      }).mutate();
    const finished = vi.fn();

    await finishPendingWrites(client, 1_000);
    write();
    const unregister = onBeforeClose(write);
    void finishPendingWrites(client, 1_000).then(finished);
    unregister();
    await vi.advanceTimersByTimeAsync(0);
    expect(answers).toHaveLength(2);
    answers[0]();
    await vi.advanceTimersByTimeAsync(0);
    expect(finished).not.toHaveBeenCalled();
    answers[1]();
    await vi.advanceTimersByTimeAsync(0);
    expect(finished).toHaveBeenCalledTimes(1);

    // A write that never answers holds the close back only up to the limit.
    write();
    void finishPendingWrites(client, 1_000).then(finished);
    await vi.advanceTimersByTimeAsync(999);
    expect(finished).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(finished).toHaveBeenCalledTimes(2);
  });
  it("answers a close the shell hands over by closing the window once the writes are done", async () => {
    ipc.on("plugin:window|close", () => null);
    const stop = await finishWritesBeforeClose(client);
    expect(ipc.listenerCount("quorla://close-requested")).toBe(1);
    let answer: (() => void) | undefined;
    const unregister = onBeforeClose(
      () =>
        void new MutationObserver(client, {
          mutationFn: () => new Promise<void>((resolve) => (answer = resolve)),
        }).mutate(),
    );
    ipc.emit("quorla://close-requested", null);
    unregister();
    await waitFor(() => expect(answer).toBeDefined());
    expect(ipc.callsOf("plugin:window|close")).toEqual([]);
    answer!();
    await waitFor(() => expect(ipc.callsOf("plugin:window|close")).toEqual([{ label: "main" }]));
    stop();
    expect(ipc.listenerCount("quorla://close-requested")).toBe(0);
  });

  it("waits until the web view has had its time to store the last change of a display order", async () => {
    vi.useFakeTimers();
    const finished = vi.fn();
    useDisplayOrderStore.getState().setInboxOrder(["b", "a"]);
    void finishPendingWrites(client).then(finished);
    await vi.advanceTimersByTimeAsync(STORAGE_SETTLE_MS - 1);
    expect(finished).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(finished).toHaveBeenCalled();
    // Long after the write there is nothing to wait for.
    const again = vi.fn();
    void finishPendingWrites(client).then(again);
    await vi.advanceTimersByTimeAsync(0);
    expect(again).toHaveBeenCalled();
  });
});
