import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences, Area, Project, Task } from "../../shared/bindings";
import { changeLanguage, i18n } from "../../shared/i18n/i18n";
import { resetPlatformForTests } from "../../shared/platform/os";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { fakeMenus } from "../../test/fake-menus";
import { area, project, task } from "../../test/fixtures";
import { preferenceKeys, vaultKeys } from "../data/keys";
import { defaultPreferences } from "../data/preferences";
import { queryClient } from "../data/query-client";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { buildApplicationMenu, installMenuRebuildTriggers } from "./app-menu";
import { createCommandContext } from "./context";
import { registerAllCommands } from "./index";
import type { CommandContext } from "./types";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

let ipc: FakeIpc;
let menus: ReturnType<typeof fakeMenus>;
let context: CommandContext;

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  ipc = installFakeIpc();
  resetPlatformForTests();
  menus = fakeMenus(ipc);
  queryClient.clear();
  useTaskDetailStore.getState().closeTask();
  context = createCommandContext();
  registerAllCommands();
  vi.mocked(toast.error).mockClear();
});

afterEach(() => {
  document.body.replaceChildren();
  vi.restoreAllMocks();
});

const PLATFORM_EDIT = ["Undo", "Redo", "---", "Cut", "Copy", "Paste"];

describe("the application menu", () => {
  it("holds the seven submenus; with no task open, no file or task items", async () => {
    await buildApplicationMenu(context);
    expect(menus.installed).toHaveLength(1);
    expect(menus.barTitles()).toEqual(["Quorla", "File", "Edit", "View", "Go", "Window", "Help"]);
    expect(menus.submenu("Quorla")).toEqual([
      "About Quorla",
      "---",
      "Check for Updates...",
      "---",
      "Open Preferences [CmdOrCtrl+,]",
      "---",
      "Hide Quorla",
      "Hide Others",
      "Show All",
      "---",
      "Quit Quorla",
    ]);
    expect(menus.submenu("File")).toEqual([
      "Create Task [CmdOrCtrl+N]",
      "---",
      "---",
      "Close Window",
    ]);
    expect(menus.submenu("Edit")).toEqual([...PLATFORM_EDIT, "---", "---", "---", "Select All"]);
    expect(menus.submenu("View")).toEqual([
      "Toggle Left Sidebar [CmdOrCtrl+1]",
      "Toggle Right Sidebar [CmdOrCtrl+2]",
      "---",
      "Today [CmdOrCtrl+3]",
      "This Week [CmdOrCtrl+4]",
      "Inbox [CmdOrCtrl+5]",
      "Calendar [CmdOrCtrl+6]",
      "No Area",
      "---",
      "Collapse All Areas",
      "Expand All Areas",
      "---",
      "Toggle Fullscreen [F11]",
      "Toggle Command Palette [CmdOrCtrl+K]",
    ]);
    expect(menus.submenu("Go")).toEqual(["Areas >", "Projects >"]);
    expect(menus.submenu("Go", "Areas")).toEqual(["No Areas (disabled)"]);
    expect(menus.submenu("Go", "Projects")).toEqual(["No Projects (disabled)"]);
    expect(menus.submenu("Window")).toEqual(["Minimize", "Zoom", "---", "Bring All to Front"]);
    expect(menus.submenu("Help")).toEqual(["Help"]);
  });

  it("shows the file and task items with an open task, Obsidian only while its switch is on", async () => {
    queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [task("t")]);
    useTaskDetailStore.getState().openTask("t");
    await buildApplicationMenu(context);
    expect(menus.submenu("File")).toEqual([
      "Create Task [CmdOrCtrl+N]",
      "---",
      "Show in Files",
      "Open in Default App",
      "---",
      "Close Window",
    ]);
    expect(menus.submenu("Edit")).toEqual([
      "Undo",
      "Redo",
      "---",
      "Cut",
      "Copy",
      "Copy Path [Alt+CmdOrCtrl+C]",
      "Paste",
      "---",
      "Duplicate Task [CmdOrCtrl+']",
      "---",
      "Edit Scheduled Date [CmdOrCtrl+D]",
      "Set Scheduled to Today [CmdOrCtrl+T]",
      "Edit Due Date [Shift+CmdOrCtrl+D]",
      "Edit Defer Date [Alt+Shift+D]",
      "Edit Status [CmdOrCtrl+S]",
      "---",
      "Select All",
    ]);

    queryClient.setQueryData<AppPreferences>(preferenceKeys.preferences(), {
      ...defaultPreferences,
      showObsidianFeatures: true,
    });
    await buildApplicationMenu(context);
    expect(menus.submenu("File")).toContain("Open in Obsidian");
  });

  // Quick search opens a task with the focus still in its field, the detail panel's title takes
  // it: the menu is for the open task whatever has the focus.
  it("shows and runs the task items when the task opens with the focus in a text field", async () => {
    queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [task("t")]);
    const input = document.createElement("input");
    document.body.append(input);
    input.focus();
    useTaskDetailStore.getState().openTask("t");
    await buildApplicationMenu(context);
    expect(menus.submenu("File")).toEqual([
      "Create Task [CmdOrCtrl+N]",
      "---",
      "Show in Files",
      "Open in Default App",
      "---",
      "Close Window",
    ]);
    expect(menus.submenu("Edit")).toContain("Edit Due Date [Shift+CmdOrCtrl+D]");
    menus.click("edit-due-date");
    await vi.waitFor(() => expect(useTaskDetailStore.getState().pendingFocusField).toBe("due"));
  });

  it("lists the active areas and the open projects under Go, in cache order", async () => {
    queryClient.setQueryData<Area[]>(vaultKeys.areas(), [
      area("w", { title: "Work", status: "active" }),
      area("o", { title: "Old", status: "archived" }),
      area("h", { title: "Home" }),
    ]);
    queryClient.setQueryData<Project[]>(vaultKeys.projects(), [
      project("d", { title: "Done", status: "done" }),
      project("g", { title: "Garden", status: "in-progress" }),
      project("p", { title: "Paused", status: "paused" }),
    ]);
    await buildApplicationMenu(context);
    expect(menus.submenu("Go", "Areas")).toEqual(["Work", "Home"]);
    expect(menus.submenu("Go", "Projects")).toEqual(["Garden"]);
    expect(menus.made.find((item) => item.options.text === "Garden")?.options.id).toBe(
      "navigate-project-g",
    );
  });

  it("runs its items: About, a failing command with its toast, Zoom silently", async () => {
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    ipc.on("plugin:app|version", () => "0.1.2");
    await buildApplicationMenu(context);

    menus.click("about");
    await vi.waitFor(() => expect(alert.mock.calls).toHaveLength(1));
    expect(alert.mock.calls[0][0]).toBe(
      "Quorla\n\nVersion: 0.1.2\n\nBuilt with GTK, WebKitGTK, React and TypeScript.",
    );

    // The shell refuses full screen here: the menu shows the command's failed outcome.
    ipc.on("plugin:window|is_fullscreen", () => {
      throw new Error("refused");
    });
    menus.click("toggle-fullscreen");
    await vi.waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith(
        "Failed to execute command 'toggle-fullscreen': refused",
        {},
      ),
    );

    ipc.on("plugin:window|toggle_maximize", () => {
      throw "refused";
    });
    vi.mocked(toast.error).mockClear();
    menus.click("zoom");
    await settle();
    expect(ipc.callsOf("plugin:window|toggle_maximize")).toHaveLength(1);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("builds every text in the new language's table, the application submenu keeping its name", async () => {
    i18n.addResourceBundle("xx", "translation", {
      "menu.file": "Fichier",
      "menu.about": "À propos de {{appName}}",
    });
    try {
      await changeLanguage("xx");
      await buildApplicationMenu(context);
      expect(menus.barTitles().slice(0, 2)).toEqual(["Quorla", "Fichier"]);
      expect(menus.submenu("Quorla")[0]).toBe("À propos de Quorla");
    } finally {
      await changeLanguage("en");
      i18n.removeResourceBundle("xx", "translation");
    }
  });

  it("fails when the menu cannot be installed", async () => {
    ipc.on("plugin:menu|set_as_app_menu", () => {
      throw "no window";
    });
    await expect(buildApplicationMenu(context)).rejects.toBe("no window");
  });
});

describe("the menu's rebuild triggers", () => {
  it("rebuild on a language change, a change of the open task and of the areas or projects", async () => {
    const rebuild = vi.fn(() => Promise.resolve());
    const remove = installMenuRebuildTriggers(rebuild);
    try {
      await changeLanguage("en");
      expect(rebuild).toHaveBeenCalledTimes(1);

      useTaskDetailStore.getState().openTask("a");
      expect(rebuild).toHaveBeenCalledTimes(2);
      // Changes that keep the open task do not rebuild.
      useTaskDetailStore.getState().focusField("due");
      useTaskDetailStore.getState().openTask("a");
      expect(rebuild).toHaveBeenCalledTimes(2);
      useTaskDetailStore.getState().closeTask();
      expect(rebuild).toHaveBeenCalledTimes(3);

      queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [task("t")]);
      await settle();
      expect(rebuild).toHaveBeenCalledTimes(3);
      queryClient.setQueryData<Area[]>(vaultKeys.areas(), [area("w")]);
      queryClient.setQueryData<Project[]>(vaultKeys.projects(), [project("p")]);
      await settle();
      expect(rebuild).toHaveBeenCalledTimes(4);
    } finally {
      remove();
    }
    useTaskDetailStore.getState().openTask("b");
    await changeLanguage("en");
    expect(rebuild).toHaveBeenCalledTimes(4);
  });

  it("keep the menu when a rebuild fails", async () => {
    const rebuild = vi.fn(() => Promise.reject(new Error("menu support gone")));
    const remove = installMenuRebuildTriggers(rebuild);
    try {
      useTaskDetailStore.getState().openTask("a");
      await settle();
      expect(rebuild).toHaveBeenCalledOnce();
    } finally {
      remove();
    }
  });
});
