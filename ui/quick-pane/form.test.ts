import { describe, expect, it } from "vitest";
import { area, project } from "../test/fixtures";
import {
  areaOptions,
  canSave,
  createOptions,
  EMPTY_FORM,
  isPlainEnter,
  keyAction,
  projectOptions,
} from "./form";

const press = (
  key: string,
  mods: { meta?: boolean; ctrl?: boolean; shift?: boolean; alt?: boolean } = {},
) => ({
  key,
  metaKey: mods.meta ?? false,
  ctrlKey: mods.ctrl ?? false,
  shiftKey: mods.shift ?? false,
  altKey: mods.alt ?? false,
});

describe("Save enablement", () => {
  it.each([
    ["", false, false],
    ["   ", false, false],
    ["\n\t ", false, false],
    ["Buy milk", false, true],
    ["  Buy milk  ", false, true],
    ["x", false, true],
    ["Buy milk", true, false],
  ])("title %j with a save running %s: %s", (title, saving, enabled) => {
    expect(canSave(title, saving)).toBe(enabled);
  });
});

describe("what create_task is sent", () => {
  const projects = [project("p1", { title: "Kitchen" }), project("p2", { title: "Garden" })];
  const areas = [area("a1", { title: "Home", status: "active" })];

  it("sends the trimmed title, the status, the dates, and project and area by title", () => {
    const options = createOptions(
      {
        ...EMPTY_FORM,
        title: "  Buy milk \n",
        status: "ready",
        project: "p2",
        area: "a1",
        scheduled: "2025-03-04",
        due: "2025-03-05",
        deferUntil: "2025-03-01",
      },
      projects,
      areas,
    );
    expect(options).toEqual({
      title: "Buy milk",
      status: "ready",
      projectId: "Garden",
      areaId: "Home",
      scheduled: "2025-03-04",
      due: "2025-03-05",
      deferUntil: "2025-03-01",
    });
  });

  it("sends null for no choice and for a chosen entity no longer in the lists", () => {
    const options = createOptions({ ...EMPTY_FORM, title: "A", area: "gone" }, projects, areas);
    expect(options).toMatchObject({ status: "inbox", projectId: null, areaId: null });
    expect(options).toMatchObject({ scheduled: null, due: null, deferUntil: null });
  });
});

describe("offered projects and areas", () => {
  const projects = [
    project("planning", { status: "planning" }),
    project("paused", { status: "paused" }),
    project("none", { status: null }),
    project("done", { status: "done" }),
  ];
  const areas = [
    area("active", { status: "active" }),
    area("archived", { status: "archived" }),
    area("none", { status: null }),
  ];
  const values = (options: { value: string }[]) => options.map((option) => option.value);

  it.each([
    [null, ["planning", "paused", "none"]],
    ["paused", ["planning", "paused", "none"]],
    ["done", ["done", "planning", "paused", "none"]],
    ["gone", ["planning", "paused", "none"]],
  ])("projects with %s chosen: %j", (chosen, expected) => {
    expect(values(projectOptions(projects, chosen))).toEqual(expected);
  });

  it.each([
    [null, ["active"]],
    ["archived", ["archived", "active"]],
    ["none", ["none", "active"]],
  ])("areas with %s chosen: %j", (chosen, expected) => {
    expect(values(areaOptions(areas, chosen))).toEqual(expected);
  });

  it("labels each option with the title", () => {
    expect(projectOptions([project("p", { title: "Kitchen" })], null)).toEqual([
      { value: "p", label: "Kitchen" },
    ]);
  });
});

describe("keys of the form", () => {
  it.each<[string, ReturnType<typeof press>, "mac" | "other", unknown]>([
    ["Escape", press("Escape"), "other", { kind: "escape" }],
    ["Escape with Shift", press("Escape", { shift: true }), "mac", { kind: "escape" }],
    ["Ctrl+Enter saves on Linux", press("Enter", { ctrl: true }), "other", { kind: "save" }],
    ["Meta+Enter does not save on Linux", press("Enter", { meta: true }), "other", null],
    ["Cmd+Enter saves on macOS", press("Enter", { meta: true }), "mac", { kind: "save" }],
    ["Ctrl+Enter does not save on macOS", press("Enter", { ctrl: true }), "mac", null],
    [
      "Ctrl+Shift+Enter toggles the notes on Linux",
      press("Enter", { ctrl: true, shift: true }),
      "other",
      { kind: "toggleNotes" },
    ],
    [
      "Cmd+Shift+Enter toggles the notes on macOS",
      press("Enter", { meta: true, shift: true }),
      "mac",
      { kind: "toggleNotes" },
    ],
    ["plain Enter is the field's", press("Enter"), "other", null],
    ["Shift+Enter is the field's", press("Enter", { shift: true }), "other", null],
    ["Ctrl+T", press("t", { ctrl: true }), "other", { kind: "scheduleToday" }],
    ["Ctrl+D", press("d", { ctrl: true }), "other", { kind: "open", popover: "scheduled" }],
    [
      "Ctrl+Shift+D",
      press("D", { ctrl: true, shift: true }),
      "other",
      { kind: "open", popover: "due" },
    ],
    [
      "Ctrl+Cmd+Shift+D on macOS",
      press("D", { ctrl: true, meta: true, shift: true }),
      "mac",
      { kind: "open", popover: "defer" },
    ],
    ["Ctrl+S", press("s", { ctrl: true }), "other", { kind: "open", popover: "status" }],
    ["Cmd+S on macOS", press("s", { meta: true }), "mac", { kind: "open", popover: "status" }],
    ["a plain letter", press("s"), "other", null],
    ["Ctrl+Alt+Enter", press("Enter", { ctrl: true, alt: true }), "other", null],
  ])("%s", (_name, event, platform, expected) => {
    expect(keyAction(event, platform)).toEqual(expected);
  });

  it.each<[string, ReturnType<typeof press>, "mac" | "other", boolean]>([
    ["Enter", press("Enter"), "other", true],
    ["Shift+Enter", press("Enter", { shift: true }), "other", false],
    ["Ctrl+Enter on Linux", press("Enter", { ctrl: true }), "other", false],
    ["Meta+Enter on Linux", press("Enter", { meta: true }), "other", true],
    ["Cmd+Enter on macOS", press("Enter", { meta: true }), "mac", false],
    ["a letter", press("a"), "other", false],
  ])("%s in the title is a plain Enter: %s", (_name, event, platform, plain) => {
    expect(isPlainEnter(event, platform)).toBe(plain);
  });
});
