import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences, Task } from "../../shared/bindings";
import { resetPlatformForTests } from "../../shared/platform/os";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { fakeMenus } from "../../test/fake-menus";
import { area, project, task } from "../../test/fixtures";
import { preferenceKeys, vaultKeys } from "../data/keys";
import { defaultPreferences } from "../data/preferences";
import { queryClient } from "../data/query-client";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { createCommandContext, getCommandContext } from "./context";
import {
  contextMenuGroups,
  entityContextMenuHandler,
  openAreaContextMenu,
  openProjectContextMenu,
  openTaskContextMenu,
} from "./context-menu";
import { registerAllCommands } from "./index";
import { executeCommand } from "./registry";
import type { CommandContext, CommandDefinition } from "./types";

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
});

afterEach(() => {
  for (const popup of menus.popups) popup.close();
  document.body.replaceChildren();
  vi.useRealTimers();
});

const PROJECT_MENU = [
  "Show in Files",
  "Open in Default App",
  "---",
  "Copy Path",
  "Copy Local URL",
  "Copy as Markdown",
];

describe("context menus", () => {
  it("offers a project's five commands in two groups, without shortcut texts", async () => {
    const shown = openProjectContextMenu(project("p"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(menus.shown()).toEqual(PROJECT_MENU);
    expect(
      menus.made.filter((item) => item.kind === "MenuItem").map((item) => item.options),
    ).toEqual([
      { id: "reveal-in-finder", text: "Show in Files" },
      { id: "open-in-default-app", text: "Open in Default App" },
      { id: "copy-file-path", text: "Copy Path" },
      { id: "copy-local-url", text: "Copy Local URL" },
      { id: "copy-as-markdown", text: "Copy as Markdown" },
    ]);
    expect(menus.made.filter((item) => item.kind === "Predefined").map((i) => i.options)).toEqual([
      { item: "Separator" },
    ]);
    menus.popups[0].close();
    await shown;
  });

  it("adds Open in Obsidian while the switch is on, for areas too", async () => {
    queryClient.setQueryData<AppPreferences>(preferenceKeys.preferences(), {
      ...defaultPreferences,
      showObsidianFeatures: true,
    });
    const shown = openAreaContextMenu(area("a"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(menus.shown()).toEqual([
      "Show in Files",
      "Open in Default App",
      "Open in Obsidian",
      "---",
      "Copy Path",
      "Copy Local URL",
      "Copy as Markdown",
    ]);
    menus.popups[0].close();
    await shown;
  });

  it("lists a task's groups as file, tasks, clipboard, also with the focus in a text field", async () => {
    const input = document.createElement("input");
    document.body.append(input);
    input.focus();
    const shown = openTaskContextMenu(task("t"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(menus.shown()).toEqual([
      "Show in Files",
      "Open in Default App",
      "---",
      "Set Scheduled to Today",
      "Edit Scheduled Date",
      "Edit Due Date",
      "Edit Defer Date",
      "Edit Status",
      "Copy Task Title",
      "Duplicate Task",
      "Delete Task",
      "---",
      "Copy Path",
      "Copy Local URL",
      "Copy as Markdown",
    ]);
    menus.popups[0].close();
    await shown;
  });

  it("runs the chosen command on the right-clicked task, also when the click comes after the close", async () => {
    const open = task("open");
    const clicked = task("clicked", { title: "Clicked" });
    queryClient.setQueryData<Task[]>(vaultKeys.tasks(), [open, clicked]);
    useTaskDetailStore.getState().setOpenTaskId("open");
    ipc.on("delete_task", () => null);

    const shown = openTaskContextMenu(clicked, context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(context.getContextMenuTarget()).toEqual({ type: "task", entity: clicked });
    menus.popups[0].close();
    await shown;
    // The menu has closed and released its target; the shell's click report arrives now.
    expect(context.getContextMenuTarget()).toBeNull();
    menus.click("Delete Task");
    await vi.waitFor(() =>
      expect(ipc.callsOf("delete_task")).toEqual([{ id: "clicked", permanent: false }]),
    );
    await settle();
    expect(useTaskDetailStore.getState().openTaskId).toBe("open");

    // A shortcut afterwards acts on the open task again.
    await executeCommand("delete-task", context);
    expect(ipc.callsOf("delete_task")[1]).toEqual({ id: "open", permanent: false });
  });

  it("opens the right-clicked task with its due-date picker from Edit Due Date", async () => {
    useTaskDetailStore.getState().setOpenTaskId("open");
    const shown = openTaskContextMenu(task("clicked"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    menus.click("Edit Due Date");
    await vi.waitFor(() =>
      expect(useTaskDetailStore.getState()).toMatchObject({
        openTaskId: "clicked",
        pendingFocusField: "due",
      }),
    );
    menus.popups[0].close();
    await shown;
  });

  it("leaves out an item that cannot be made and builds the rest", async () => {
    menus.failItem("Open in Default App");
    const shown = openProjectContextMenu(project("p"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(menus.shown()).toEqual(PROJECT_MENU.filter((text) => text !== "Open in Default App"));
    menus.popups[0].close();
    await shown;
  });

  it("passes a failure to show on, and lets go of the target and the busy flag", async () => {
    ipc.on("plugin:menu|popup", () => Promise.reject("no pointer"));
    await expect(openProjectContextMenu(project("p"), context)).rejects.toBe("no pointer");
    expect(context.getContextMenuTarget()).toBeNull();
    menus = fakeMenus(ipc);
    const shown = openProjectContextMenu(project("q"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    menus.popups[0].close();
    await shown;
  });

  it("drops a right-click that arrives while a menu is open", async () => {
    const first = openProjectContextMenu(project("p"), context);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    await openProjectContextMenu(project("q"), context);
    expect(menus.popups).toHaveLength(1);
    expect(context.getContextMenuTarget()?.entity.id).toBe("p");
    menus.popups[0].close();
    await first;
    expect(context.getContextMenuTarget()).toBeNull();
  });

  it("opens from an element's right-click instead of the web view's own menu", async () => {
    const row = document.createElement("div");
    row.addEventListener("contextmenu", entityContextMenuHandler("task", task("t")));
    document.body.append(row);
    const kept = row.dispatchEvent(
      new MouseEvent("contextmenu", { bubbles: true, cancelable: true }),
    );
    expect(kept).toBe(false);
    await vi.waitFor(() => expect(menus.popups).toHaveLength(1));
    expect(menus.shown()).toContain("Delete Task");
    expect(getCommandContext().getContextMenuTarget()?.entity.id).toBe("t");
    menus.popups[0].close();
    await vi.waitFor(() => expect(getCommandContext().getContextMenuTarget()).toBeNull());
  });

  describe("two right-clicks in quick succession", () => {
    it("shows only the second when the first lets go within 10 ms", async () => {
      vi.useFakeTimers();
      menus.delay(2);
      const first = openProjectContextMenu(project("first"), context);
      const second = openProjectContextMenu(project("second"), context);
      await vi.advanceTimersByTimeAsync(50);
      await first;
      expect(menus.popups).toHaveLength(1);
      expect(context.getContextMenuTarget()?.entity.id).toBe("second");
      menus.popups[0].close();
      await second;
    });

    it("shows none when the first holds on longer", async () => {
      vi.useFakeTimers();
      menus.delay(30);
      const first = openProjectContextMenu(project("first"), context);
      const second = openProjectContextMenu(project("second"), context);
      await vi.advanceTimersByTimeAsync(200);
      await Promise.all([first, second]);
      expect(menus.popups).toHaveLength(0);
      expect(context.getContextMenuTarget()).toBeNull();
    });
  });
});

describe("context menu groups", () => {
  const command = (id: string, group?: CommandDefinition["group"]): CommandDefinition => ({
    id,
    labelKey: `_dynamic:${id}`,
    group,
    execute: () => {},
  });

  it("orders file, tasks, clipboard, other, then further groups as they come", () => {
    const groups = contextMenuGroups([
      command("nav", "navigation"),
      command("copy", "clipboard"),
      command("loose"),
      command("task", "tasks"),
      command("reveal", "file"),
      command("view", "view"),
      command("nav2", "navigation"),
    ]);
    expect(groups.map((group) => group.map((c) => c.id))).toEqual([
      ["reveal"],
      ["task"],
      ["copy"],
      ["loose"],
      ["nav", "nav2"],
      ["view"],
    ]);
  });
});
