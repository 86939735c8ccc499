import { QueryClient } from "@tanstack/react-query";
import { beforeEach, describe, expect, it } from "vitest";
import { t } from "../../shared/i18n/i18n";
import { area, project } from "../../test/fixtures";
import { installFakeIpc } from "../../test/fake-ipc";
import { vaultKeys } from "../data/keys";
import { createCommandContext } from "./context";
import { createCommandRegistry, getCommandLabel } from "./registry";
import type { CommandContext, CommandDefinition } from "./types";

function command(id: string, fields: Partial<CommandDefinition> = {}): CommandDefinition {
  return { id, labelKey: `_dynamic:${id}`, execute: () => {}, ...fields };
}

const ids = (list: CommandDefinition[]) => list.map((c) => c.id);

describe("command registry", () => {
  let client: QueryClient;
  let context: CommandContext;

  beforeEach(() => {
    installFakeIpc();
    client = new QueryClient();
    context = createCommandContext(client);
  });

  it("keeps the first place of an id that is registered again, with the new definition", async () => {
    const registry = createCommandRegistry();
    let ran = "";
    registry.registerCommands([command("a"), command("b"), command("c")]);
    registry.registerCommands([command("b", { execute: () => void (ran = "second b") })]);
    expect(ids(registry.getAllCommands(context))).toEqual(["a", "b", "c"]);
    await registry.executeCommand("b", context);
    expect(ran).toBe("second b");
  });

  it("builds navigation commands for active areas and open projects, after the static ones", async () => {
    client.setQueryData(vaultKeys.areas(), [
      area("home", { title: "Home", status: "active" }),
      area("old", { title: "Old", status: "archived" }),
      area("bare", { title: "Bare Area", status: null }),
    ]);
    client.setQueryData(vaultKeys.projects(), [
      project("p1", { title: "Alpha", status: "in-progress" }),
      project("p2", { title: "Done One", status: "done" }),
      project("p3", { title: "Paused One", status: "paused" }),
      project("p4", { title: "Beta", status: null }),
    ]);
    const registry = createCommandRegistry();
    registry.registerCommands([command("static")]);
    const listed = registry.getAllCommands(context);
    expect(ids(listed)).toEqual([
      "static",
      "navigate-area-home",
      "navigate-area-bare",
      "navigate-project-p1",
      "navigate-project-p4",
    ]);
    expect(listed[2]).toMatchObject({
      labelKey: "_dynamic:Bare Area",
      group: "areas",
      keywords: ["area", "navigate", "go", "bare area"],
      surfaces: { commandPalette: true },
    });
    expect(listed[3]).toMatchObject({
      group: "projects",
      keywords: ["project", "navigate", "go", "alpha"],
    });
    expect(getCommandLabel(listed[3])).toBe("Alpha");

    await expect(registry.executeCommand("navigate-project-p4", context)).resolves.toEqual({
      success: true,
    });
    await expect(registry.executeCommand("navigate-area-old", context)).resolves.toEqual({
      success: false,
      error: "Command 'navigate-area-old' not found",
    });
    await expect(registry.executeCommand("navigate-project-p3", context)).resolves.toEqual({
      success: false,
      error: "Command 'navigate-project-p3' not found",
    });
  });

  describe("text filter", () => {
    const registry = createCommandRegistry();
    registry.registerCommands([
      command("inbox", {
        labelKey: "commands.navigateInbox.label",
        descriptionKey: "commands.navigateInbox.description",
        keywords: ["inbox", "view", "go", "navigate"],
      }),
      command("today", { labelKey: "commands.navigateToday.label", keywords: ["Today"] }),
      command("plain", { labelKey: "_dynamic:Plain Label" }),
    ]);

    it.each([
      ["", t, ["inbox", "today", "plain"]],
      ["   ", t, ["inbox", "today", "plain"]],
      ["INBOX", t, ["inbox"]],
      // Untrimmed: "inbox " is not in the label "Inbox", but it is in the description
      // "Navigate to Inbox view" and in the keywords "inbox view go navigate".
      ["inbox ", t, ["inbox"]],
      ["navigate to", t, ["inbox"]],
      ["today", t, ["today"]],
      ["plain l", t, ["plain"]],
      ["zzz", t, []],
      // Without a translation function the query is ignored.
      ["zzz", undefined, ["inbox", "today", "plain"]],
    ])("%j", (query, translate, expected) => {
      expect(ids(registry.getAllCommands(context, query, translate))).toEqual(expected);
    });

    it("matches the keywords joined by spaces, but not across the label and the description", () => {
      expect(ids(registry.getAllCommands(context, "view go", t))).toEqual(["inbox"]);
      expect(ids(registry.getAllCommands(context, "inbox navigate to", t))).toEqual([]);
    });
  });

  it("lists only what is available now, and reports a predicate that throws as unavailable", () => {
    let open = false;
    const registry = createCommandRegistry();
    registry.registerCommands([
      command("sometimes", { isAvailable: () => open }),
      command("broken", {
        isAvailable: () => {
          throw new Error("predicate failed");
        },
      }),
      command("always"),
    ]);
    expect(ids(registry.getAllCommands(context))).toEqual(["always"]);
    open = true;
    expect(ids(registry.getAllCommands(context))).toEqual(["sometimes", "always"]);
  });

  describe("executeCommand", () => {
    const registry = createCommandRegistry();
    registry.registerCommands([
      command("closed", { isAvailable: () => false }),
      command("throws-error", {
        execute: () => {
          throw new Error("disk full");
        },
      }),
      command("rejects-text", { execute: () => Promise.reject("refused") }),
      command("throws-nothing", {
        execute: () => {
          throw undefined;
        },
      }),
      command("predicate-throws", {
        isAvailable: () => {
          throw new Error("bad predicate");
        },
      }),
      command("slow", { execute: () => new Promise((resolve) => setTimeout(resolve, 5)) }),
    ]);

    it.each([
      ["unknown", { success: false, error: "Command 'unknown' not found" }],
      ["closed", { success: false, error: "Command 'closed' is not available" }],
      [
        "throws-error",
        { success: false, error: "Failed to execute command 'throws-error': disk full" },
      ],
      [
        "rejects-text",
        { success: false, error: "Failed to execute command 'rejects-text': Unknown error" },
      ],
      [
        "throws-nothing",
        { success: false, error: "Failed to execute command 'throws-nothing': Unknown error" },
      ],
      [
        "predicate-throws",
        { success: false, error: "Failed to execute command 'predicate-throws': bad predicate" },
      ],
      ["slow", { success: true }],
    ])("%s", async (id, outcome) => {
      await expect(registry.executeCommand(id, context)).resolves.toEqual(outcome);
    });
  });
});
