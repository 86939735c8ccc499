import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc } from "../../test/fake-ipc";
import { area, project, task } from "../../test/fixtures";
import { registerAllCommands } from "../commands";
import { createCommandContext } from "../commands/context";
import { dynamicLabel, getAllCommands, getCommandLabel } from "../commands/registry";
import type { CommandDefinition, CommandGroup } from "../commands/types";
import { vaultKeys } from "../data/keys";
import { queryClient } from "../data/query-client";
import { useNavigationStore } from "../stores/navigation-store";
import { useTaskDetailStore } from "../stores/task-detail-store";
import { groupHeading, paletteGroups } from "./palette-groups";

const command = (
  id: string,
  group?: string,
  surfaces?: CommandDefinition["surfaces"],
): CommandDefinition => ({
  id,
  labelKey: dynamicLabel(id),
  ...(group ? { group: group as CommandGroup } : {}),
  ...(surfaces ? { surfaces } : {}),
  execute: () => {},
});

describe("the palette's groups", () => {
  it("orders the groups, unknown ones last in order of appearance, rows in listing order", () => {
    const groups = paletteGroups([
      command("view-1", "view"),
      command("loose"),
      command("zeta-1", "zeta"),
      command("nav-1", "navigation"),
      command("file-1", "file"),
      command("view-2", "view"),
      command("app-1", "app"),
      command("clip-1", "clipboard"),
      command("nav-2", "navigation"),
      command("help-1", "help"),
      command("tasks-1", "tasks"),
      command("settings-1", "settings"),
      command("projects-1", "projects"),
      command("areas-1", "areas"),
    ]);
    expect(groups.map((group) => [group.id, group.commands.map((c) => c.id)])).toEqual([
      ["navigation", ["nav-1", "nav-2"]],
      ["areas", ["areas-1"]],
      ["projects", ["projects-1"]],
      ["tasks", ["tasks-1"]],
      ["view", ["view-1", "view-2"]],
      ["settings", ["settings-1"]],
      ["help", ["help-1"]],
      ["app", ["app-1"]],
      ["other", ["loose"]],
      ["zeta", ["zeta-1"]],
      ["file", ["file-1"]],
      ["clipboard", ["clip-1"]],
    ]);
  });

  it("keeps out only the commands whose palette surface is exactly false", () => {
    const groups = paletteGroups([
      command("hidden", "app", { commandPalette: false }),
      command("shown", "app", { commandPalette: true }),
      command("menu-only", "app", { appMenu: "View" }),
      command("bare", "app"),
    ]);
    expect(groups.flatMap((group) => group.commands.map((c) => c.id))).toEqual([
      "shown",
      "menu-only",
      "bare",
    ]);
  });

  it.each([
    ["navigation", "Navigation"],
    ["app", "Application"],
    ["other", "Other"],
    ["file", "File"],
    ["clipboard", "Clipboard"],
    ["zeta", "Zeta"],
  ])("heads the group %s with %s", (id, heading) => {
    expect(groupHeading(id)).toBe(heading);
  });
});

describe("the palette's rows for the application's commands", () => {
  beforeEach(() => {
    installFakeIpc();
    queryClient.clear();
    useNavigationStore.getState().resetNavigation();
    useTaskDetailStore.getState().closeTask();
    registerAllCommands();
  });

  it("lists every group in the palette's order, with a task open and some history", () => {
    queryClient.setQueryData(vaultKeys.tasks(), [task("t")]);
    queryClient.setQueryData(vaultKeys.areas(), [area("w", { title: "Work" })]);
    queryClient.setQueryData(vaultKeys.projects(), [project("g", { title: "Garden" })]);
    useTaskDetailStore.getState().openTask("t");
    useNavigationStore.getState().navigate({ type: "nav", id: "inbox" });
    const groups = paletteGroups(getAllCommands(createCommandContext()));
    expect(
      groups.map((group) => [
        groupHeading(group.id),
        group.commands.map((c) => getCommandLabel(c)),
      ]),
    ).toEqual([
      ["Navigation", ["Today", "This Week", "Inbox", "Calendar", "No Area", "Go Back"]],
      ["Areas", ["Work"]],
      ["Projects", ["Garden"]],
      [
        "Tasks",
        [
          "Create Task",
          "Set Scheduled to Today",
          "Edit Scheduled Date",
          "Edit Due Date",
          "Edit Defer Date",
          "Edit Status",
          "Copy Task Title",
          "Duplicate Task",
          "Delete Task",
        ],
      ],
      [
        "View",
        [
          "Toggle Left Sidebar",
          "Toggle Right Sidebar",
          "Collapse All Areas",
          "Expand All Areas",
          "Toggle Fullscreen",
        ],
      ],
      ["Settings", ["Open Preferences"]],
      ["Help", ["Help"]],
      [
        "Other",
        [
          "Close Window",
          "Minimize Window",
          "Toggle Maximize",
          "Enter Fullscreen",
          "Exit Fullscreen",
        ],
      ],
      ["File", ["Show in Files", "Open in Default App"]],
      ["Clipboard", ["Copy Path", "Copy Local URL", "Copy as Markdown"]],
    ]);
  });
});
