import { describe, expect, it } from "vitest";
import type { Task } from "../../shared/bindings";
import { area, project, task } from "../../test/fixtures";
import { createEntityLookups } from "../data/lookups";
import {
  areaContents,
  entityNotes,
  groupByStatus,
  inboxTasks,
  noAreaContents,
  todayContextName,
  todaySections,
  weekOf,
  weekTaskContext,
  weekTasks,
} from "./membership";

// Wednesday 12 March 2025; its week runs from Monday the 10th to Sunday the 16th.
const TODAY = "2025-03-12";
const NOW = new Date(2025, 2, 12, 10, 30);

const areas = [
  area("work", { title: "Work", status: "active" }),
  area("home", { title: "Home", status: "active" }),
  area("old", { title: "Old", status: "archived" }),
];
const projects = [
  project("website", { title: "Website", area: "[[Work]]", status: "in-progress" }),
  project("hiring", { title: "Hiring", area: "[[Work]]", status: "done" }),
  project("chores", { title: "Chores", area: "[[Homework]]" }),
  project("garden", { title: "Garden", area: "[[Home]]", status: "paused" }),
  project("web", { title: "Web", status: "planning" }),
  project("attic", { title: "Attic", area: "" }),
  project("museum", { title: "Museum", area: "[[Old]]", status: "ready" }),
];
const tasks: Task[] = [
  task("inbox-filed", { status: "inbox", project: "[[Website]]", area: "[[Work]]" }),
  task("inbox-bare", { status: "inbox" }),
  task("sched-today-due-past", { status: "ready", scheduled: TODAY, due: "2025-03-11" }),
  task("sched-yesterday", { status: "ready", scheduled: "2025-03-11", project: "[[Hiring]]" }),
  task("done-today", { status: "done", scheduled: TODAY, area: "[[Work]]" }),
  task("dropped-overdue", { status: "dropped", due: "2025-03-01", deferUntil: TODAY }),
  task("due-tomorrow-defer-today", { status: "blocked", due: "2025-03-13", deferUntil: TODAY }),
  task("due-today-defer-today", { status: "in-progress", due: TODAY, deferUntil: TODAY }),
  task("overdue", { status: "icebox", due: "2025-02-28", project: "[[Garden]]" }),
  task("defer-time-today", { status: "ready", deferUntil: "2025-03-12T08:00:00" }),
  task("unreadable-sched-due-friday", { status: "ready", scheduled: "soon", due: "2025-03-14" }),
  task("last-sunday-next-monday", { status: "ready", scheduled: "2025-03-09", due: "2025-03-17" }),
  task("done-due-wednesday", { status: "done", due: TODAY, project: "[[Attic]]" }),
  task("loose-done", { status: "done" }),
  task("loose-work", { status: "ready", area: "[[Work]]" }),
  task("loose-homework", { status: "ready", area: "[[Homework]]" }),
  task("web-site-copy", { status: "ready", project: "[[Website]]" }),
  task("museum-loan", { status: "ready", project: "[[Museum]]", area: "[[Old]]" }),
  task("empty-refs", { status: "ready", project: "", area: "" }),
];
const lookups = createEntityLookups(tasks, projects, areas);
const ids = (list: readonly { id: string }[]) => list.map((entry) => entry.id);

describe("membership of every view over one vault", () => {
  it("Inbox: every inbox task, filed or not", () => {
    expect(ids(inboxTasks(tasks))).toEqual(["inbox-filed", "inbox-bare"]);
  });

  it("No Area: projects with an absent or empty area; tasks with neither reference, any status", () => {
    const contents = noAreaContents(lookups);
    expect(ids(contents.projects)).toEqual(["web", "attic"]);
    expect(ids(contents.looseTasks)).toEqual([
      "inbox-bare",
      "sched-today-due-past",
      "dropped-overdue",
      "due-tomorrow-defer-today",
      "due-today-defer-today",
      "defer-time-today",
      "unreadable-sched-due-friday",
      "last-sunday-next-monday",
      "loose-done",
      "empty-refs",
    ]);
    // "Web" is a part of "Website", which names another project: none of the site's tasks.
    expect(ids(contents.tasksByProject.web)).toEqual([]);
    expect(ids(contents.tasksByProject.attic)).toEqual(["done-due-wednesday"]);
  });

  it.each([
    [
      "work",
      { projects: ["website", "hiring"], active: ["website"], loose: ["done-today", "loose-work"] },
    ],
    // "[[Homework]]" holds both titles and names neither area.
    ["home", { projects: ["garden"], active: [], loose: [] }],
    // An archived area still has its view.
    ["old", { projects: ["museum"], active: ["museum"], loose: [] }],
  ])("Area %s: projects that name it, active ones, loose tasks", (id, expected) => {
    const contents = areaContents(lookups, id)!;
    expect(ids(contents.projects)).toEqual(expected.projects);
    expect(ids(contents.activeProjects)).toEqual(expected.active);
    expect(ids(contents.looseTasks)).toEqual(expected.loose);
  });

  it("Area: a task moved into a project of the area is no loose task; an unknown area is none", () => {
    expect(ids(areaContents(lookups, "work")!.tasksByProject.website)).toEqual([
      "inbox-filed",
      "web-site-copy",
    ]);
    expect(ids(areaContents(lookups, "work")!.tasksByProject.hiring)).toEqual(["sched-yesterday"]);
    expect(areaContents(lookups, "gone")).toBeNull();
  });

  it("Project: every task whose reference names the title, of any status", () => {
    expect(ids(lookups.getTasksByProjectId("garden"))).toEqual(["overdue"]);
    expect(ids(lookups.getTasksByProjectId("attic"))).toEqual(["done-due-wednesday"]);
  });

  it("Today: three sections, each open task in the first whose test it passes", () => {
    const sections = todaySections(tasks, TODAY);
    expect({
      scheduled: ids(sections["scheduled-today"]),
      due: ids(sections["overdue-due-today"]),
      available: ids(sections["became-available-today"]),
    }).toEqual({
      // Scheduled today and due yesterday: only here.
      scheduled: ["sched-today-due-past"],
      due: ["due-today-defer-today", "overdue"],
      // Due tomorrow and deferred until today; a date-time of today counts as today.
      available: ["due-tomorrow-defer-today", "defer-time-today"],
    });
  });

  it("Today: tasks sharing a date each count, and a date due for one is not available for another", () => {
    const sections = todaySections(
      [
        task("due-past", { status: "ready", due: "2025-02-28" }),
        task("defer-past", { status: "ready", deferUntil: "2025-02-28" }),
        task("due-past-too", { status: "in-progress", due: "2025-02-28" }),
        task("defer-today", { status: "ready", deferUntil: TODAY }),
        task("due-today", { status: "ready", due: TODAY }),
        task("defer-today-too", { status: "blocked", deferUntil: TODAY }),
      ],
      TODAY,
    );
    expect(ids(sections["overdue-due-today"])).toEqual(["due-past", "due-past-too", "due-today"]);
    expect(ids(sections["became-available-today"])).toEqual(["defer-today", "defer-today-too"]);
  });

  it.each([
    // A day past the month's end runs on into the next month, as the dates read everywhere.
    ["2025-02-40", "2025-02-30", "overdue-due-today"],
    ["2025-02-41", "2025-03-12", "became-available-today"],
    ["2025-02-41", "2025-02-40", "became-available-today"],
    ["2025-03-12T23:00", null, "overdue-due-today"],
    ["2025-03-13T00:00", "2025-03-12T07:00", "became-available-today"],
    ["soon", "2025-03-12", "became-available-today"],
    ["2025-03-13", "2025-03-11", null],
  ] as const)("Today: due %s, deferred until %s, lands in %s", (due, deferUntil, section) => {
    const sections = todaySections([task("t", { status: "ready", due, deferUntil })], TODAY);
    const landed = Object.entries(sections).find(([, members]) => members.length > 0)?.[0];
    expect(landed ?? null).toBe(section);
  });

  it.each([
    ["Wednesday morning", NOW],
    ["Monday at midnight", new Date(2025, 2, 10, 0, 0)],
    ["Sunday evening", new Date(2025, 2, 16, 23, 30)],
  ])("This Week on %s: scheduled or due Monday 10 to Sunday 16, any status", (_name, now) => {
    expect(weekOf(now)).toEqual({
      start: new Date(2025, 2, 10, 0, 0, 0, 0),
      end: new Date(2025, 2, 16, 23, 59, 59, 999),
    });
    expect(ids(weekTasks(tasks, now))).toEqual([
      "sched-today-due-past",
      "sched-yesterday",
      "done-today",
      "due-tomorrow-defer-today",
      "due-today-defer-today",
      "unreadable-sched-due-friday",
      "done-due-wednesday",
    ]);
  });

  it("This Week the Monday after: last week's tasks have left", () => {
    expect(ids(weekTasks(tasks, new Date(2025, 2, 17, 9)))).toEqual(["last-sunday-next-monday"]);
  });
});

describe("the views' groupings and names", () => {
  it("groups by status in the order the statuses first occur", () => {
    const groups = groupByStatus(weekTasks(tasks, NOW));
    expect(Object.keys(groups)).toEqual(["ready", "done", "blocked", "in-progress"]);
    expect(ids(groups.ready!)).toEqual([
      "sched-today-due-past",
      "sched-yesterday",
      "unreadable-sched-due-friday",
    ]);
  });

  it.each([
    ["a project reference: the project it names", "inbox-filed", "Website"],
    ["a reference naming no project shows nothing, not the area", "nowhere", null],
    ["an area reference without a project", "loose-work", "Work"],
    ["an area reference that only holds an area's title", "loose-homework", null],
    ["neither", "loose-done", null],
  ])("Today's row name with %s", (_name, id, expected) => {
    const nowhere = task("nowhere", { project: "[[Nothing]]", area: "[[Work]]" });
    const subject = lookups.getTaskById(id) ?? nowhere;
    expect(todayContextName(subject, projects, areas)).toBe(expected);
  });

  it("week cards: the task's own area wins over its project's", () => {
    expect(weekTaskContext(lookups.getTaskById("web-site-copy")!, projects, areas)).toEqual({
      projectName: "Website",
      projectId: "website",
      areaName: "Work",
      areaId: "work",
    });
    const own = task("x", { project: "[[Garden]]", area: "[[Work]]" });
    expect(weekTaskContext(own, projects, areas)).toMatchObject({
      projectName: "Garden",
      areaName: "Work",
    });
    expect(weekTaskContext(task("y", { project: "[[Nothing]]" }), projects, areas)).toEqual({});
  });

  it.each([
    [{ description: "About", body: "Body" }, "About\n\nBody"],
    [{ description: null, body: "Body only" }, "Body only"],
    [{ description: "Only this", body: "" }, "Only this"],
    [{ description: "", body: "" }, ""],
  ])("notes of %j", (entity, expected) => {
    expect(entityNotes(entity)).toBe(expected);
  });
});
