import { act } from "@testing-library/react";
import { MutationObserver } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences, Task } from "../../shared/bindings";
import { todayValue } from "../../shared/dates/dates";
import { onBeforeClose } from "../../shared/before-close";
import { resetPlatformForTests } from "../../shared/platform/os";
import { shortcutOn } from "../../shared/shortcuts/shortcuts";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { preferenceKeys, vaultKeys } from "../data/keys";
import { defaultPreferences } from "../data/preferences";
import { queryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskCreationStore } from "../stores/task-creation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { useUIStore } from "../stores/ui-store";
import { createCommandContext } from "./context";
import { registerAllCommands, staticCommandLists } from "./index";
import { executeCommand, getAllCommands, getCommandLabel } from "./registry";
import type { CommandContext, CommandDefinition, ContextMenuTarget } from "./types";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const allStatic = () => staticCommandLists.flat() as CommandDefinition[];
const byId = (id: string) => {
  const found = allStatic().find((command) => command.id === id);
  if (!found) throw new Error(`no command ${id}`);
  return found;
};
const ids = (list: readonly CommandDefinition[]) => list.map((command) => command.id);

const TASK_RULE = [
  "set-scheduled-today",
  "edit-scheduled-date",
  "edit-due-date",
  "edit-defer-date",
  "edit-status",
  "copy-task-title",
  "duplicate-task",
  "delete-task",
];
const FILE_RULE = [
  "reveal-in-finder",
  "open-in-default-app",
  "open-in-obsidian",
  "copy-file-path",
  "copy-local-url",
  "copy-as-markdown",
];

let ipc: FakeIpc;
let context: CommandContext;

function setPreferences(changes: Partial<AppPreferences>) {
  queryClient.setQueryData(preferenceKeys.preferences(), { ...defaultPreferences, ...changes });
}

function openTask(t: Task) {
  const list = queryClient.getQueryData<Task[]>(vaultKeys.tasks()) ?? [];
  queryClient.setQueryData(vaultKeys.tasks(), [...list.filter((x) => x.id !== t.id), t]);
  useTaskDetailStore.getState().setOpenTaskId(t.id);
}

function focusInput(): HTMLInputElement {
  const input = document.createElement("input");
  document.body.append(input);
  input.focus();
  return input;
}

beforeEach(() => {
  ipc = installFakeIpc();
  resetPlatformForTests();
  queryClient.clear();
  useTaskDetailStore.getState().closeTask();
  useNavigationStore.getState().resetNavigation();
  useUIStore.setState({
    leftSidebarVisible: true,
    rightSidebarVisible: true,
    commandPaletteOpen: false,
    quickSearchOpen: false,
    preferencesOpen: false,
    collapsedAreaIds: new Set(),
  });
  useTaskCreationStore.getState().registerViewDefault(null);
  for (const fn of [toast.success, toast.error, toast.info, toast.warning])
    vi.mocked(fn).mockClear();
  context = createCommandContext();
  registerAllCommands();
});

afterEach(() => {
  document.body.replaceChildren();
  window.getSelection()?.removeAllRanges();
  vi.useRealTimers();
});

describe("static commands", () => {
  it("come in five lists, registered in order, 36 in all", () => {
    expect(staticCommandLists.map(ids)).toEqual([
      [
        "toggle-command-palette",
        "quick-search",
        "create-task",
        "toggle-left-sidebar",
        "toggle-right-sidebar",
        "collapse-all-areas",
        "expand-all-areas",
        "toggle-fullscreen",
        "open-help",
      ],
      [
        "navigate-today",
        "navigate-this-week",
        "navigate-inbox",
        "navigate-calendar",
        "navigate-no-area",
        "go-back",
        "go-forward",
        "open-preferences",
      ],
      [
        "window-close",
        "window-minimize",
        "window-toggle-maximize",
        "window-fullscreen",
        "window-exit-fullscreen",
      ],
      TASK_RULE,
      FILE_RULE,
    ]);
    // With every rule satisfied (a right-clicked task, history both ways, the Obsidian switch
    // on), the registry lists all of them in that order.
    setPreferences({ showObsidianFeatures: true });
    context.setContextMenuTarget({ type: "task", entity: task("t") });
    vi.spyOn(context, "canGoBack").mockReturnValue(true);
    vi.spyOn(context, "canGoForward").mockReturnValue(true);
    expect(ids(getAllCommands(context))).toEqual(ids(allStatic()));
    expect(allStatic()).toHaveLength(36);
  });

  // id, group, label, shortcut on macOS, palette, context menus, declared application submenu
  it.each([
    ["toggle-command-palette", "app", "Toggle Command Palette", "CmdOrCtrl+K", false, [], "View"],
    ["quick-search", "app", "Quick Search", "CmdOrCtrl+P", false, [], "View"],
    ["create-task", "tasks", "Create Task", "CmdOrCtrl+N", true, [], "File"],
    ["toggle-left-sidebar", "view", "Toggle Left Sidebar", "CmdOrCtrl+1", true, [], "View"],
    ["toggle-right-sidebar", "view", "Toggle Right Sidebar", "CmdOrCtrl+2", true, [], "View"],
    ["collapse-all-areas", "view", "Collapse All Areas", undefined, true, [], "View"],
    ["expand-all-areas", "view", "Expand All Areas", undefined, true, [], "View"],
    ["toggle-fullscreen", "view", "Toggle Fullscreen", "Ctrl+CmdOrCtrl+F", true, [], "View"],
    ["open-help", "help", "Help", undefined, true, [], "Help"],
    ["navigate-today", "navigation", "Today", "CmdOrCtrl+3", true, [], "View"],
    ["navigate-this-week", "navigation", "This Week", "CmdOrCtrl+4", true, [], "View"],
    ["navigate-inbox", "navigation", "Inbox", "CmdOrCtrl+5", true, [], "View"],
    ["navigate-calendar", "navigation", "Calendar", "CmdOrCtrl+6", true, [], "View"],
    ["navigate-no-area", "navigation", "No Area", undefined, true, [], "View"],
    ["go-back", "navigation", "Go Back", "CmdOrCtrl+[", true, [], "View"],
    ["go-forward", "navigation", "Go Forward", "CmdOrCtrl+]", true, [], "View"],
    ["open-preferences", "settings", "Open Preferences", "CmdOrCtrl+,", true, [], "Quorla"],
    ["window-close", undefined, "Close Window", "CmdOrCtrl+W", true, [], undefined],
    ["window-minimize", undefined, "Minimize Window", "CmdOrCtrl+M", true, [], undefined],
    ["window-toggle-maximize", undefined, "Toggle Maximize", undefined, true, [], undefined],
    ["window-fullscreen", undefined, "Enter Fullscreen", "F11", true, [], undefined],
    ["window-exit-fullscreen", undefined, "Exit Fullscreen", undefined, true, [], undefined],
    [
      "set-scheduled-today",
      "tasks",
      "Set Scheduled to Today",
      "CmdOrCtrl+T",
      true,
      ["task"],
      "Edit",
    ],
    ["edit-scheduled-date", "tasks", "Edit Scheduled Date", "CmdOrCtrl+D", true, ["task"], "Edit"],
    ["edit-due-date", "tasks", "Edit Due Date", "Shift+CmdOrCtrl+D", true, ["task"], "Edit"],
    [
      "edit-defer-date",
      "tasks",
      "Edit Defer Date",
      "Ctrl+Shift+CmdOrCtrl+D",
      true,
      ["task"],
      "Edit",
    ],
    ["edit-status", "tasks", "Edit Status", "CmdOrCtrl+S", true, ["task"], "Edit"],
    ["copy-task-title", "tasks", "Copy Task Title", "CmdOrCtrl+C", true, ["task"], "Edit"],
    ["duplicate-task", "tasks", "Duplicate Task", "CmdOrCtrl+'", true, ["task"], "Edit"],
    ["delete-task", "tasks", "Delete Task", "CmdOrCtrl+Backspace", true, ["task"], "Edit"],
    [
      "reveal-in-finder",
      "file",
      "Show in Files",
      undefined,
      true,
      ["task", "project", "area"],
      undefined,
    ],
    [
      "open-in-default-app",
      "file",
      "Open in Default App",
      undefined,
      true,
      ["task", "project", "area"],
      undefined,
    ],
    [
      "open-in-obsidian",
      "file",
      "Open in Obsidian",
      undefined,
      true,
      ["task", "project", "area"],
      undefined,
    ],
    [
      "copy-file-path",
      "clipboard",
      "Copy Path",
      "Alt+CmdOrCtrl+C",
      true,
      ["task", "project", "area"],
      undefined,
    ],
    [
      "copy-local-url",
      "clipboard",
      "Copy Local URL",
      undefined,
      true,
      ["task", "project", "area"],
      undefined,
    ],
    [
      "copy-as-markdown",
      "clipboard",
      "Copy as Markdown",
      undefined,
      true,
      ["task", "project", "area"],
      undefined,
    ],
  ] as const)("%s", (id, group, label, shortcut, palette, contextMenu, appMenu) => {
    const command = byId(id);
    expect(command.group).toBe(group);
    expect(getCommandLabel(command)).toBe(label);
    // The macOS text; chords.test.ts has both platforms' tables.
    expect(shortcutOn(command.shortcut, "mac")).toBe(shortcut);
    expect(command.surfaces?.commandPalette !== false).toBe(palette);
    expect(command.surfaces?.contextMenu ?? []).toEqual(contextMenu);
    expect(command.surfaces?.appMenu).toBe(appMenu);
    if (command.descriptionKey) expect(command.descriptionKey).toMatch(/\.description$/);
    expect(Boolean(command.supportsMultiSelect)).toBe(
      id === "duplicate-task" || id === "delete-task",
    );
  });

  it.each([
    ["macos", "Reveal in Finder"],
    ["windows", "Show in Explorer"],
    ["linux", "Show in Files"],
    ["freebsd", "Show in Files"],
  ])("names the file manager of %s: %s", (platform, label) => {
    installFakeIpc("main", platform);
    resetPlatformForTests();
    expect(getCommandLabel(byId("reveal-in-finder"))).toBe(label);
  });
});

describe("availability", () => {
  const available = () => new Set(ids(getAllCommands(context)));
  const listed = (list: string[]) => list.filter((id) => available().has(id));
  const withoutObsidian = FILE_RULE.filter((id) => id !== "open-in-obsidian");

  it("offers no task or file command without an open task or a target", () => {
    expect(listed([...TASK_RULE, ...FILE_RULE])).toEqual([]);
  });

  it("offers them with a task open and the focus outside editable fields", () => {
    openTask(task("t"));
    expect(listed(TASK_RULE)).toEqual(TASK_RULE);
    expect(listed(FILE_RULE)).toEqual(withoutObsidian);
    setPreferences({ showObsidianFeatures: true });
    expect(listed(FILE_RULE)).toEqual(FILE_RULE);
  });

  it("treats an open task that the cached list no longer holds as open", () => {
    useTaskDetailStore.getState().setOpenTaskId("gone");
    expect(listed(TASK_RULE)).toEqual(TASK_RULE);
    expect(context.getSelectedTask()).toBeNull();
  });

  it.each([
    ["an input", () => focusInput()],
    [
      "a text area",
      () => {
        const area = document.createElement("textarea");
        document.body.append(area);
        area.focus();
      },
    ],
    [
      "an editable element",
      () => {
        const editor = document.createElement("div");
        editor.contentEditable = "true";
        editor.tabIndex = 0;
        document.body.append(editor);
        editor.focus();
        // jsdom does not derive isContentEditable from the attribute.
        Object.defineProperty(editor, "isContentEditable", { value: true });
      },
    ],
  ])("withholds them while %s has the focus, and runs none", async (_name, focus) => {
    openTask(task("t"));
    focus();
    expect(listed([...TASK_RULE, ...FILE_RULE])).toEqual([]);
    await expect(executeCommand("delete-task", context)).resolves.toEqual({
      success: false,
      error: "Command 'delete-task' is not available",
    });
    expect(ipc.callsOf("delete_task")).toEqual([]);
  });

  it.each([
    ["task", { type: "task", entity: task("r") }, [...TASK_RULE, ...withoutObsidian]],
    ["project", { type: "project", entity: project("p") }, withoutObsidian],
    ["area", { type: "area", entity: area("a") }, withoutObsidian],
  ] as const)(
    "with a right-clicked %s, offers its commands whatever has the focus",
    (_name, target, expected) => {
      focusInput();
      context.setContextMenuTarget(target as ContextMenuTarget);
      expect(listed([...TASK_RULE, ...FILE_RULE])).toEqual(expected);
    },
  );

  it("leaves Copy Task Title to the browser while text is selected in the page", () => {
    openTask(task("t"));
    const note = document.createElement("p");
    note.textContent = "A selected sentence";
    document.body.append(note);
    window.getSelection()?.selectAllChildren(note);
    expect(available().has("copy-task-title")).toBe(false);
    expect(available().has("duplicate-task")).toBe(true);
    context.setContextMenuTarget({ type: "task", entity: task("t") });
    expect(available().has("copy-task-title")).toBe(true);
    context.setContextMenuTarget(null);
    window.getSelection()?.removeAllRanges();
    expect(available().has("copy-task-title")).toBe(true);
  });

  it("offers Go Back and Go Forward only with history that way", () => {
    expect(listed(["go-back", "go-forward"])).toEqual([]);
    context.navigateToView("inbox");
    expect(listed(["go-back", "go-forward"])).toEqual(["go-back"]);
    context.goBack();
    expect(listed(["go-back", "go-forward"])).toEqual(["go-forward"]);
  });

  it("reads both feature switches as off until the preferences have loaded", () => {
    expect(context.isObsidianEnabled()).toBe(false);
    expect(context.isPermanentDeleteEnabled()).toBe(false);
    setPreferences({ showObsidianFeatures: true, permanentDeleteTasks: true });
    expect(context.isObsidianEnabled()).toBe(true);
    expect(context.isPermanentDeleteEnabled()).toBe(true);
  });
});

describe("store and view commands", () => {
  it.each([
    ["toggle-command-palette", () => useUIStore.getState().commandPaletteOpen, true],
    ["quick-search", () => useUIStore.getState().quickSearchOpen, true],
    ["toggle-left-sidebar", () => useUIStore.getState().leftSidebarVisible, false],
    ["toggle-right-sidebar", () => useUIStore.getState().rightSidebarVisible, false],
    ["open-preferences", () => useUIStore.getState().preferencesOpen, true],
    [
      "navigate-this-week",
      () => useNavigationStore.getState().selection,
      { type: "nav", id: "this-week" },
    ],
    [
      "navigate-calendar",
      () => useNavigationStore.getState().selection,
      { type: "nav", id: "calendar" },
    ],
    ["navigate-no-area", () => useNavigationStore.getState().selection, { type: "no-area" }],
  ] as const)("%s", async (id, read, expected) => {
    await expect(executeCommand(id, context)).resolves.toEqual({ success: true });
    expect(read()).toEqual(expected);
  });

  it("collapses every area that is not archived, and expands them all", async () => {
    queryClient.setQueryData(vaultKeys.areas(), [
      area("a", { status: "active" }),
      area("b", { status: "archived" }),
      area("c"),
    ]);
    await executeCommand("collapse-all-areas", context);
    expect([...useUIStore.getState().collapsedAreaIds]).toEqual(["a", "c"]);
    await executeCommand("expand-all-areas", context);
    expect(useUIStore.getState().collapsedAreaIds.size).toBe(0);
  });

  it("creates a task through the view's default action, and fails with it", async () => {
    const onTaskCreated = vi.fn();
    useTaskCreationStore.getState().registerViewDefault({
      handler: async () => "new-id",
      onTaskCreated,
    });
    await expect(executeCommand("create-task", context)).resolves.toEqual({ success: true });
    expect(onTaskCreated).toHaveBeenCalledWith("new-id");

    useTaskCreationStore.getState().registerViewDefault({
      handler: () => Promise.reject(new Error("Creating task failed")),
    });
    await expect(executeCommand("create-task", context)).resolves.toEqual({
      success: false,
      error: "Failed to execute command 'create-task': Creating task failed",
    });
  });

  it("opens the documentation without waiting for the opener, and says nothing when it fails", async () => {
    ipc.on("plugin:opener|open_url", () => Promise.reject("no browser"));
    await expect(executeCommand("open-help", context)).resolves.toEqual({ success: true });
    expect(ipc.callsOf("plugin:opener|open_url")).toEqual([
      { url: "https://docs.quorla.app/desktop/overview/" },
    ]);
    await act(async () => {});
    expect(toast.error).not.toHaveBeenCalled();
  });
});

describe("window commands", () => {
  it("toggles full screen from what the window says, and fails when the shell refuses", async () => {
    let fullscreen = false;
    ipc
      .on("plugin:window|is_fullscreen", () => fullscreen)
      .on("plugin:window|set_fullscreen", (args) => {
        fullscreen = args.value as boolean;
        return null;
      });
    await expect(executeCommand("toggle-fullscreen", context)).resolves.toEqual({ success: true });
    await executeCommand("toggle-fullscreen", context);
    expect(ipc.callsOf("plugin:window|set_fullscreen")).toEqual([
      { label: "main", value: true },
      { label: "main", value: false },
    ]);
    ipc.on("plugin:window|set_fullscreen", () => {
      throw new Error("not allowed");
    });
    await expect(executeCommand("toggle-fullscreen", context)).resolves.toEqual({
      success: false,
      error: "Failed to execute command 'toggle-fullscreen': not allowed",
    });
  });

  it.each([
    ["window-close", "plugin:window|close", {}, "Failed to close window: gone"],
    ["window-minimize", "plugin:window|minimize", {}, "Failed to minimize window: gone"],
    [
      "window-toggle-maximize",
      "plugin:window|toggle_maximize",
      {},
      "Failed to toggle maximize: gone",
    ],
    [
      "window-fullscreen",
      "plugin:window|set_fullscreen",
      { value: true },
      "Failed to enter fullscreen: gone",
    ],
    [
      "window-exit-fullscreen",
      "plugin:window|set_fullscreen",
      { value: false },
      "Failed to exit fullscreen: gone",
    ],
  ])("%s sends %s and reports a refusal itself", async (id, command, extra, failure) => {
    ipc.on(command, () => null);
    await expect(executeCommand(id, context)).resolves.toEqual({ success: true });
    expect(ipc.callsOf(command)).toEqual([{ label: "main", ...extra }]);
    expect(toast.error).not.toHaveBeenCalled();

    ipc.on(command, () => Promise.reject(new Error("gone")));
    await expect(executeCommand(id, context)).resolves.toEqual({ success: true });
    expect(toast.error).toHaveBeenCalledWith(failure, {});
  });

  it("closes the window only once the editor's waiting edit and the writes on their way are done", async () => {
    ipc.on("plugin:window|close", () => null);
    let answer: (() => void) | undefined;
    const write = new MutationObserver(queryClient, {
      mutationFn: () => new Promise<void>((resolve) => (answer = resolve)),
    });
    const unregister = onBeforeClose(() => void write.mutate());
    try {
      const closing = executeCommand("window-close", context);
      await vi.waitFor(() => expect(answer).toBeDefined());
      await Promise.resolve();
      expect(ipc.callsOf("plugin:window|close")).toEqual([]);
      answer!();
      await expect(closing).resolves.toEqual({ success: true });
      expect(ipc.callsOf("plugin:window|close")).toHaveLength(1);
    } finally {
      unregister();
    }
  });

  it("shows the shell's own text when it refuses with one, else Unknown error", async () => {
    ipc.on("plugin:window|minimize", () => Promise.reject("window not found"));
    await executeCommand("window-minimize", context);
    expect(toast.error).toHaveBeenLastCalledWith("Failed to minimize window: window not found", {});
    ipc.on("plugin:window|minimize", () => Promise.reject({ code: 3 }));
    await executeCommand("window-minimize", context);
    expect(toast.error).toHaveBeenLastCalledWith("Failed to minimize window: Unknown error", {});
  });
});

describe("task commands", () => {
  const notConfigured = { type: "notConfigured", message: "Vault not initialized" };

  it("schedules the target for today's local date, marks the clock and records the answer", async () => {
    const open = task("t", { title: "Open one" });
    openTask(open);
    const answered = { ...open, scheduled: todayValue() };
    ipc.on("update_task", () => answered);
    await expect(executeCommand("set-scheduled-today", context)).resolves.toEqual({
      success: true,
    });
    expect(ipc.callsOf("update_task")).toEqual([
      {
        update: {
          id: "t",
          title: null,
          status: null,
          project: null,
          area: null,
          scheduled: todayValue(),
          due: null,
          deferUntil: null,
          body: null,
        },
      },
    ]);
    expect(queryClient.getQueryData(vaultKeys.tasks())).toEqual([answered]);
    expect(queryClient.getQueryData(vaultKeys.task("t"))).toEqual(answered);
    expect(toast.success).toHaveBeenCalledWith("Task scheduled for today", {});
  });

  it("writes the new local date just after midnight", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2025, 5, 1, 0, 0, 30));
    openTask(task("t"));
    ipc.on("update_task", (args) => ({ ...task("t"), ...(args.update as object) }));
    await executeCommand("set-scheduled-today", context);
    expect((ipc.callsOf("update_task")[0].update as { scheduled: string }).scheduled).toBe(
      "2025-06-01",
    );
  });

  it.each([
    ["set-scheduled-today", "update_task", "Failed to set scheduled date"],
    ["duplicate-task", "create_task", "Failed to duplicate task"],
    ["delete-task", "delete_task", "Failed to delete task"],
  ])(
    "%s with the vault not configured shows its error toast and changes nothing",
    async (id, command, failure) => {
      const open = task("t");
      openTask(open);
      ipc.on(command, () => Promise.reject(notConfigured));
      await expect(executeCommand(id, context)).resolves.toEqual({ success: true });
      expect(toast.error).toHaveBeenCalledWith(failure, {});
      expect(toast.success).not.toHaveBeenCalled();
      expect(queryClient.getQueryData(vaultKeys.tasks())).toEqual([open]);
      expect(useTaskDetailStore.getState().openTaskId).toBe("t");
    },
  );

  it.each([
    ["set-scheduled-today", "update_task"],
    ["duplicate-task", "create_task"],
    ["delete-task", "delete_task"],
  ])("%s fails when the command cannot be delivered at all", async (id, command) => {
    openTask(task("t"));
    ipc.on(command, () => Promise.reject(new Error("transport closed")));
    await expect(executeCommand(id, context)).resolves.toEqual({
      success: false,
      error: `Failed to execute command '${id}': transport closed`,
    });
  });

  it("reports a target deleted meanwhile as an error, keeping the cache", async () => {
    const gone = task("gone");
    context.setContextMenuTarget({ type: "task", entity: gone });
    ipc.on("update_task", () =>
      Promise.reject({ type: "entityNotFound", entity_type: "Task", id: "gone" }),
    );
    await executeCommand("set-scheduled-today", context);
    expect(toast.error).toHaveBeenCalledWith("Failed to set scheduled date", {});
    expect(queryClient.getQueryData(vaultKeys.tasks())).toBeUndefined();
  });

  it.each([
    [{ project: "[[Alpha|A]]", area: "Home " }, "Alpha", "Home"],
    [{ project: "[[Project Alpha#Notes]]", area: null }, "Project Alpha", null],
    [{ project: null, area: "[[Work]]" }, null, "Work"],
  ])("duplicates %o with projectId %j and areaId %j", async (refs, projectId, areaId) => {
    const original = task("t", {
      title: "Call Bob",
      status: "in-progress",
      scheduled: "2025-03-02",
      due: "2025-03-04",
      deferUntil: null,
      body: "Notes that stay behind",
      ...refs,
    });
    openTask(original);
    const copy = task("copy", { title: "Call Bob" });
    ipc.on("create_task", () => copy);
    await executeCommand("duplicate-task", context);
    expect(ipc.callsOf("create_task")).toEqual([
      {
        options: {
          title: "Call Bob",
          status: "in-progress",
          projectId,
          areaId,
          scheduled: "2025-03-02",
          due: "2025-03-04",
          deferUntil: null,
        },
      },
    ]);
    expect(queryClient.getQueryData<Task[]>(vaultKeys.tasks())?.map((t) => t.id)).toEqual([
      "t",
      "copy",
    ]);
    expect(useTaskDetailStore.getState().openTaskId).toBe("copy");
    expect(toast.success).toHaveBeenCalledWith("Task duplicated", {});
  });

  it.each([
    [null, false],
    [true, true],
  ])("deletes with permanent delete %j as permanent %j", async (setting, permanent) => {
    setPreferences({ permanentDeleteTasks: setting });
    const open = task("t");
    openTask(open);
    queryClient.setQueryData(vaultKeys.task("t"), open);
    ipc.on("delete_task", () => null);
    await executeCommand("delete-task", context);
    expect(ipc.callsOf("delete_task")).toEqual([{ id: "t", permanent }]);
    expect(queryClient.getQueryData(vaultKeys.tasks())).toEqual([]);
    expect(queryClient.getQueryState(vaultKeys.task("t"))).toBeUndefined();
    expect(useTaskDetailStore.getState().openTaskId).toBeNull();
    expect(toast.success).toHaveBeenCalledWith("Task deleted", {});
  });

  it("acts on the right-clicked task and leaves the open one alone", async () => {
    const open = task("open");
    const clicked = task("clicked");
    openTask(open);
    queryClient.setQueryData(vaultKeys.tasks(), [open, clicked]);
    context.setContextMenuTarget({ type: "task", entity: clicked });
    ipc.on("delete_task", () => null);
    await executeCommand("delete-task", context);
    expect(ipc.callsOf("delete_task")).toEqual([{ id: "clicked", permanent: false }]);
    expect(useTaskDetailStore.getState().openTaskId).toBe("open");
    expect(queryClient.getQueryData<Task[]>(vaultKeys.tasks())?.map((t) => t.id)).toEqual(["open"]);
  });

  it.each([
    ["edit-scheduled-date", "scheduled"],
    ["edit-due-date", "due"],
    ["edit-defer-date", "defer"],
    ["edit-status", "status"],
  ])("%s opens the right-clicked task with its %s field", async (id, field) => {
    openTask(task("open"));
    useUIStore.getState().setRightSidebarVisible(false);
    context.setContextMenuTarget({ type: "task", entity: task("clicked") });
    await executeCommand(id, context);
    expect(useTaskDetailStore.getState()).toMatchObject({
      openTaskId: "clicked",
      pendingFocusField: field,
    });
    expect(useUIStore.getState().rightSidebarVisible).toBe(true);
  });

  it("copies the title through the page's clipboard, and through the extension when it refuses", async () => {
    openTask(task("t", { title: "Pay rent" }));
    await executeCommand("copy-task-title", context);
    expect(await navigator.clipboard.readText()).toBe("Pay rent");
    expect(toast.success).toHaveBeenCalledWith("Title copied to clipboard", {});

    // A native menu's click is no user gesture, and the web view refuses the page's write.
    const refused = vi
      .spyOn(navigator.clipboard, "writeText")
      .mockRejectedValue(new DOMException("not allowed", "NotAllowedError"));
    ipc.on("plugin:clipboard-manager|write_text", () => null);
    await executeCommand("copy-task-title", context);
    expect(ipc.callsOf("plugin:clipboard-manager|write_text")).toEqual([{ text: "Pay rent" }]);

    ipc.on("plugin:clipboard-manager|write_text", () => Promise.reject("no clipboard"));
    await executeCommand("copy-task-title", context);
    expect(toast.error).toHaveBeenCalledWith("Failed to copy title", {});
    refused.mockRestore();
  });
});

describe("file commands", () => {
  const path = "/home/me/vault/projects/Big plan & more.md";
  const target: ContextMenuTarget = {
    type: "project",
    entity: project("p", { path, title: "Big plan" }),
  };

  beforeEach(() => {
    setPreferences({ showObsidianFeatures: true });
    context.setContextMenuTarget(target);
  });

  it.each([
    [
      "reveal-in-finder",
      "plugin:opener|reveal_item_in_dir",
      { paths: [path] },
      "Failed to reveal file",
    ],
    ["open-in-default-app", "plugin:opener|open_path", { path }, "Failed to open file"],
    [
      "open-in-obsidian",
      "plugin:opener|open_url",
      { url: "obsidian://open?path=%2Fhome%2Fme%2Fvault%2Fprojects%2FBig%20plan%20%26%20more.md" },
      "Failed to open in Obsidian",
    ],
  ])("%s sends %s, and a failure shows its toast", async (id, command, args, failure) => {
    ipc.on(command, () => null);
    await executeCommand(id, context);
    expect(ipc.callsOf(command)).toEqual([args]);
    expect(toast.error).not.toHaveBeenCalled();
    ipc.on(command, () => Promise.reject("no file manager"));
    await expect(executeCommand(id, context)).resolves.toEqual({ success: true });
    expect(toast.error).toHaveBeenCalledWith(failure, {});
  });

  it.each([
    ["copy-file-path", path, "Path copied to clipboard"],
    [
      "copy-local-url",
      "quorla://open?path=%2Fhome%2Fme%2Fvault%2Fprojects%2FBig%20plan%20%26%20more.md",
      "URL copied to clipboard",
    ],
  ])("%s copies %s", async (id, text, success) => {
    await executeCommand(id, context);
    expect(await navigator.clipboard.readText()).toBe(text);
    expect(toast.success).toHaveBeenCalledWith(success, {});
  });

  it("copies the whole file of a project, front matter included, through the extension", async () => {
    const file = "---\ntitle: Big plan\nstatus: ready\n---\n# Notes\n";
    ipc
      .on("get_entity_raw_content", () => file)
      .on("plugin:clipboard-manager|write_text", () => null);
    await executeCommand("copy-as-markdown", context);
    expect(ipc.callsOf("get_entity_raw_content")).toEqual([{ entityType: "project", id: "p" }]);
    expect(ipc.callsOf("plugin:clipboard-manager|write_text")).toEqual([{ text: file }]);
    expect(toast.success).toHaveBeenCalledWith("Copied to clipboard", {});
  });

  it.each([
    ["the file cannot be read", { type: "fileNotFound", path }, (): unknown => null],
    ["the clipboard refuses", null, (): unknown => Promise.reject("no clipboard")],
  ])("Copy as Markdown shows Failed to copy when %s", async (_name, readError, write) => {
    ipc
      .on("get_entity_raw_content", () => (readError ? Promise.reject(readError) : "text"))
      .on("plugin:clipboard-manager|write_text", write);
    await expect(executeCommand("copy-as-markdown", context)).resolves.toEqual({ success: true });
    expect(toast.error).toHaveBeenCalledWith("Failed to copy", {});
    expect(toast.success).not.toHaveBeenCalled();
  });

  it("acts on the open task when nothing was right-clicked", async () => {
    context.setContextMenuTarget(null);
    openTask(task("t", { path: "/vault/tasks/t.md" }));
    await executeCommand("copy-file-path", context);
    expect(await navigator.clipboard.readText()).toBe("/vault/tasks/t.md");
  });
});
