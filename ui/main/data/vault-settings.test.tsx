import { act, renderHook, waitFor } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences, CliConfig } from "../../shared/bindings";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { queryWrapper } from "../../test/query-wrapper";
import { useDisplayOrderStore } from "../stores/display-order-store";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { preferenceKeys, vaultKeys } from "./keys";
import { defaultPreferences, usePreferences } from "./preferences";
import { createQueryClient } from "./query-client";
import { useTasks } from "./tasks";
import {
  cleanIgnorePatterns,
  mergeCliConfig,
  readCliConfig,
  sameIgnoreList,
  useVaultSave,
  vaultConfigChanges,
} from "./vault-settings";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const configured: AppPreferences = {
  ...defaultPreferences,
  tasksDir: "/v/tasks",
  areasDir: "/v/areas",
  projectsDir: "/v/projects",
  ignore: ["a", "b"],
};

describe("the change test of the vault settings", () => {
  it.each([
    ["both null: the same", null, null, true],
    ["null and an empty list: different", null, [], false],
    ["an empty list and null: different", [], null, false],
    ["two empty lists: the same", [], [], true],
    ["the same patterns reordered: the same", ["a", "b"], ["b", "a"], true],
    ["a pattern added: different", ["a", "b"], ["a", "b", "c"], false],
    ["one pattern replaced: different", ["a", "b"], ["a", "c"], false],
    ["a repeat instead of another pattern: different", ["a", "a", "b"], ["a", "b", "b"], false],
    ["patterns differing in case: different", ["*.TMP"], ["*.tmp"], false],
  ])("ignore lists, %s", (_name, a, b, same) => {
    expect(sameIgnoreList(a, b)).toBe(same);
    expect(sameIgnoreList(b, a)).toBe(same);
  });

  it.each<[string, boolean, Partial<AppPreferences>]>([
    ["nothing of the vault", false, { theme: "dark", showObsidianFeatures: true }],
    ["the same tasks directory chosen again", false, { tasksDir: "/v/tasks" }],
    ["the patterns reordered", false, { ignore: ["b", "a"] }],
    ["another tasks directory", true, { tasksDir: "/w/tasks" }],
    ["a directory with a trailing slash", true, { areasDir: "/v/areas/" }],
    ["a directory cleared", true, { projectsDir: null }],
    ["an empty text for a directory", true, { projectsDir: "" }],
    ["a pattern added", true, { ignore: ["a", "b", "c"] }],
    ["the patterns removed", true, { ignore: null }],
  ])("%s changes the vault: %s", (_name, expected, changes) => {
    expect(vaultConfigChanges(configured, { ...configured, ...changes })).toBe(expected);
  });

  it("counts a directory set for the first time as a change", () => {
    expect(vaultConfigChanges(defaultPreferences, { ...defaultPreferences, tasksDir: "/t" })).toBe(
      true,
    );
  });
});

describe("the import merge", () => {
  const cli = (fields: Partial<CliConfig>): CliConfig => ({
    tasksDir: null,
    areasDir: null,
    projectsDir: null,
    ignore: null,
    ...fields,
  });

  it.each<[string, Partial<CliConfig>, Partial<AppPreferences>]>([
    ["nothing set keeps everything", {}, {}],
    ["only the tasks directory", { tasksDir: "/cli/tasks" }, { tasksDir: "/cli/tasks" }],
    [
      "all three directories",
      { tasksDir: "/c/t", areasDir: "/c/a", projectsDir: "/c/p" },
      { tasksDir: "/c/t", areasDir: "/c/a", projectsDir: "/c/p" },
    ],
    ["patterns replace the list whole", { ignore: ["z"] }, { ignore: ["z"] }],
    ["an empty pattern list replaces too", { ignore: [] }, { ignore: [] }],
  ])("%s", (_name, config, changes) => {
    const current = { ...configured, theme: "dark", language: "en" };
    expect(mergeCliConfig(current, cli(config))).toEqual({ ...current, ...changes });
  });
});

describe("ignore patterns from the tag input", () => {
  it.each([
    [["*.tmp"], ["*.tmp"]],
    [
      ["  *.tmp  ", "draft-*"],
      ["*.tmp", "draft-*"],
    ],
    [
      ["b", "a", "b", " a "],
      ["b", "a"],
    ],
    [["", "   "], null],
    [[], null],
  ])("%j is stored as %j", (patterns, stored) => {
    expect(cleanIgnorePatterns(patterns)).toEqual(stored);
  });
});

describe("the vault save", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  let disk: ReturnType<typeof task>[];

  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
    disk = [task("old")];
    ipc
      .on("load_preferences", () => configured)
      .on("save_preferences", () => null)
      .on("init_vault", () => {
        disk = [task("new")];
        return null;
      })
      .on("list_tasks", () => disk);
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.success).mockClear();
    useNavigationStore.getState().resetNavigation();
    useTaskDetailStore.getState().closeTask();
    useDisplayOrderStore.getState().resetAllOrder();
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });

  // Views of the tasks and the preferences stay mounted the whole time, apart from the control
  // that saves, as the window's views are: nothing but their own data renders them again.
  async function mounted() {
    const wrapper = queryWrapper(client);
    const tasks = renderHook(() => useTasks(), { wrapper });
    const preferences = renderHook(() => usePreferences(), { wrapper });
    const save = renderHook(() => useVaultSave(), { wrapper });
    await waitFor(() => expect(tasks.result.current.data?.map((t) => t.id)).toEqual(["old"]));
    await waitFor(() => expect(preferences.result.current.data).toEqual(configured));
    return {
      result: {
        get current() {
          return {
            save: save.result.current,
            tasks: tasks.result.current,
            preferences: preferences.result.current,
          };
        },
      },
    };
  }

  it("re-initialises after another directory: stores reset, the lists fetched from the new vault", async () => {
    const { result } = await mounted();
    useDisplayOrderStore.getState().setInboxOrder(["old"]);
    useTaskDetailStore.getState().openTask("old");
    useNavigationStore.getState().navigate({ type: "nav", id: "inbox" });
    client.setQueryData(vaultKeys.task("old"), task("old"));

    const next = { ...configured, tasksDir: "/w/tasks" };
    let outcome: boolean | undefined;
    await act(async () => {
      outcome = await result.current.save.save(configured, next);
    });

    expect(outcome).toBe(true);
    // Saved once the new vault is in force.
    expect(ipc.calls.map((c) => c.cmd).filter((cmd) => cmd !== "list_tasks")).toEqual([
      "load_preferences",
      "init_vault",
      "load_preferences",
      "save_preferences",
    ]);
    const init = ipc.callsOf("init_vault")[0];
    expect(Object.keys(init)).toEqual(["tasksDir", "projectsDir", "areasDir", "ignore"]);
    expect(init).toEqual({
      tasksDir: "/w/tasks",
      projectsDir: "/v/projects",
      areasDir: "/v/areas",
      ignore: ["a", "b"],
    });
    expect(useDisplayOrderStore.getState().inboxOrder).toBeNull();
    expect(useTaskDetailStore.getState().openTaskId).toBeNull();
    expect(useNavigationStore.getState().selection).toEqual({ type: "nav", id: "today" });
    expect(client.getQueryData(vaultKeys.task("old"))).toBeUndefined();
    await waitFor(() => expect(result.current.tasks.data?.map((t) => t.id)).toEqual(["new"]));
    // The emptied preferences are loaded again for those who observe them, then replaced by
    // the saved record.
    await waitFor(() => expect(result.current.preferences.data).toEqual(next));
    expect(result.current.save.reinitializing).toBe(false);
  });

  it.each<[string, Partial<AppPreferences>]>([
    ["the same directory again", { tasksDir: "/v/tasks" }],
    ["the patterns reordered", { ignore: ["b", "a"] }],
    ["a directory cleared", { areasDir: null }],
    ["a directory left empty", { areasDir: "" }],
  ])("saves without touching the vault: %s", async (_name, changes) => {
    const { result } = await mounted();
    useNavigationStore.getState().navigate({ type: "nav", id: "inbox" });
    await act(async () => {
      expect(await result.current.save.save(configured, { ...configured, ...changes })).toBe(true);
    });
    expect(ipc.callsOf("save_preferences")).toEqual([
      { preferences: { ...configured, ...changes } },
    ]);
    expect(ipc.callsOf("init_vault")).toEqual([]);
    expect(useNavigationStore.getState().selection).toEqual({ type: "nav", id: "inbox" });
  });

  it("fails when the save fails after the new vault took over, the cached record kept", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    ipc.on("save_preferences", () => {
      throw "Permission denied";
    });
    const { result } = await mounted();
    let outcome: Promise<boolean> | undefined;
    act(() => {
      outcome = result.current.save.save(configured, { ...configured, tasksDir: "/w" });
    });
    await vi.advanceTimersByTimeAsync(1_100);
    expect(await outcome).toBe(false);
    expect(ipc.callsOf("init_vault")).toHaveLength(1);
    expect(client.getQueryData(preferenceKeys.preferences())).toEqual(configured);
    expect(vi.mocked(toast.error).mock.calls.map(([title]) => title)).toContain(
      "Failed to save preferences",
    );
  });

  it("reports a refused re-initialisation with its reason, keeps the stored settings, and refetches the lists", async () => {
    ipc.on("init_vault", () => {
      throw { type: "notConfigured", message: "One or more vault directories do not exist" };
    });
    const { result } = await mounted();
    let outcome: boolean | undefined;
    await act(async () => {
      outcome = await result.current.save.save(configured, { ...configured, tasksDir: "/gone" });
    });
    expect(outcome).toBe(false);
    expect(vi.mocked(toast.error).mock.calls).toEqual([
      [
        "Reinitializing vault failed",
        { description: "One or more vault directories do not exist" },
      ],
      ["Failed to reload vault", { description: "The vault settings that worked are kept." }],
    ]);
    // Nothing is saved: the file keeps the vault in force; its lists come back.
    expect(ipc.callsOf("save_preferences")).toEqual([]);
    await waitFor(() => expect(result.current.preferences.data).toEqual(configured));
    await waitFor(() => expect(result.current.tasks.data?.map((t) => t.id)).toEqual(["old"]));
    expect(ipc.callsOf("list_tasks").length).toBeGreaterThan(1);
  });
});

describe("reading the companion configuration", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.info).mockClear();
  });

  it("answers the configuration", async () => {
    const config = { tasksDir: "/c", areasDir: null, projectsDir: null, ignore: null };
    ipc.on("read_cli_config", () => config);
    expect(await readCliConfig()).toEqual(config);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, "info" | "error", unknown[]]>([
    [
      "a missing configuration",
      { type: "FileNotFound" },
      "info",
      ["CLI not configured. Run the Quorla CLI to create ~/.quorla.json"],
    ],
    ["no home directory", { type: "HomeNotFound" }, "error", ["Failed to read CLI config"]],
    [
      "an unreadable file",
      { type: "ReadError", message: "Permission denied" },
      "error",
      ["Failed to read CLI config", { description: "Permission denied" }],
    ],
    [
      "a malformed file",
      { type: "ParseError", message: "expected value at line 1 column 1" },
      "error",
      ["Failed to read CLI config", { description: "expected value at line 1 column 1" }],
    ],
  ])("tells of %s", async (_name, error, kind, toastArgs) => {
    ipc.on("read_cli_config", () => {
      throw error;
    });
    expect(await readCliConfig()).toBeNull();
    const shown = vi.mocked(kind === "info" ? toast.info : toast.error).mock.calls[0];
    expect(shown.filter((arg) => arg !== undefined)).toEqual(toastArgs);
    expect(vi.mocked(kind === "info" ? toast.error : toast.info)).not.toHaveBeenCalled();
  });
});
