import { describe, expect, it } from "vitest";
import { area, project, task } from "../../test/fixtures";
import {
  findReferenced,
  namesTitle,
  referenceName,
  referenceTitle,
  taskHomeView,
  wikilinkTarget,
} from "./references";

describe("the reference rule", () => {
  it.each([
    // reference, title, names it
    ["[[Home]]", "Home", true],
    ["[[Homework]]", "Home", false],
    ["[[Home]]", "Homework", false],
    ["[[Website]]", "Web", false],
    ["[[Web]]", "Website", false],
    ["[[Website|Web]]", "Web", false],
    ["[[Website|Web]]", "Website", true],
    ["[[Web#Website]]", "Web", true],
    ["[[Web#Website]]", "Website", false],
    ["[[Website#Launch|Site]]", "Website", true],
    ["[[Projects/Website]]", "Website", true],
    ["[[Projects/Website]]", "Projects/Website", false],
    ["[[Areas/Sub/Home|Mine]]", "Home", true],
    ["[[ Areas / Home ]]", "Home", true],
    ["  [[ Home ]]  ", "Home", true],
    ["see [[Home]] and [[Work]]", "Home", true],
    ["see [[Home]] and [[Work]]", "Work", false],
    ["Home", "Home", true],
    [" Home ", "Home", true],
    ["Homework", "Home", false],
    ["Web", "Website", false],
    ["Projects/Website", "Website", false],
    ["[[Home", "Home", false],
    ["[[Home", "[[Home", true],
    ["[[home]]", "Home", false],
    ["home", "Home", false],
    ["[[HOME]]", "HOME", true],
    ["[[#Notes]]", "Notes", false],
    ["[[]]", "", false],
    ["", "", false],
  ])("%j names %j: %s", (reference, title, names) => {
    expect(namesTitle(reference, title)).toBe(names);
  });

  it.each([
    ["[[Project Alpha]]", "Project Alpha"],
    ["[[Project Alpha|Alpha]]", "Project Alpha"],
    ["[[Project Alpha#Notes]]", "Project Alpha"],
    ["[[Folder/Project Alpha#Notes|Alpha]]", "Project Alpha"],
    ["[[A|B|C]]", "A"],
    ["[[#Heading]]", ""],
    ["[[ | x]]", ""],
    ["[[Folder/]]", ""],
    ["Alpha", null],
    ["[Alpha]", null],
    ["Alpha]]", null],
  ])("wikilinkTarget(%j) is %j", (text, target) => {
    expect(wikilinkTarget(text)).toBe(target);
  });

  it.each([
    ["[[Alpha|A]]", "Alpha"],
    ["  Alpha  ", "Alpha"],
    ["[[Alpha", "[[Alpha"],
    ["[[ ]]", ""],
  ])("referenceTitle(%j) is %j", (text, title) => {
    expect(referenceTitle(text)).toBe(title);
  });

  it("finds the entity a reference names, never one whose title it only contains", () => {
    const list = [
      project("p1", { title: "Web" }),
      project("p2", { title: "Website" }),
      project("p3", { title: "website" }),
    ];
    expect(findReferenced(list, "[[Website]]")?.id).toBe("p2");
    expect(findReferenced(list, "[[website]]")?.id).toBe("p3");
    expect(findReferenced(list, "[[Web]]")?.id).toBe("p1");
    expect(findReferenced(list, "[[Webs]]")).toBeUndefined();
    expect(findReferenced(list, null)).toBeUndefined();
  });

  it.each([
    ["[[Website]]", "Website"],
    ["[[Projects/Gone|G]]", "Gone"],
    ["[[#Notes]]", null],
    [null, null],
  ])("referenceName(%j) is %j", (reference, name) => {
    expect(referenceName(reference, [project("p", { title: "Website" })])).toBe(name);
  });
});

describe("taskHomeView", () => {
  const projects = [project("p1", { title: "Launch" }), project("p2", { title: "Web" })];
  const areas = [area("a1", { title: "Work" }), area("a2", { title: "Home" })];

  it.each([
    [
      "an inbox task, whatever it references",
      { status: "inbox", project: "[[Launch]]" },
      { type: "nav", id: "inbox" },
    ],
    [
      "its project, through alias and folder",
      { status: "ready", project: "[[Plans/Launch|L]]", area: "[[Work]]" },
      { type: "project", id: "p1" },
    ],
    [
      "a plain project reference",
      { status: "ready", project: "Launch" },
      { type: "project", id: "p1" },
    ],
    [
      "its area when the project reference names another case",
      { status: "ready", project: "[[launch]]", area: "[[Work]]" },
      { type: "area", id: "a1" },
    ],
    [
      "its area when the project only contains a project's title",
      { status: "ready", project: "[[Website]]", area: "[[Home]]" },
      { type: "area", id: "a2" },
    ],
    [
      "No Area when the area only contains an area's title",
      { status: "done", project: null, area: "[[Homework]]" },
      { type: "no-area" },
    ],
  ] as const)("is %s", (_name, fields, view) => {
    expect(taskHomeView(task("t", fields), projects, areas)).toEqual(view);
  });
});
