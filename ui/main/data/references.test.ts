import { describe, expect, it } from "vitest";
import { area, project, task } from "../../test/fixtures";
import { referenceTitle, taskHomeView, wikilinkTarget } from "./references";

describe("wikilinks", () => {
  it.each([
    ["[[Project Alpha]]", "Project Alpha"],
    ["[[Project Alpha|Alpha]]", "Project Alpha"],
    ["[[Project Alpha#Notes]]", "Project Alpha"],
    ["[[Project Alpha#Notes|Alpha]]", "Project Alpha"],
    ["  [[ Spaced Out ]]  ", "Spaced Out"],
    ["[[A|B|C]]", "A"],
    ["[[#Heading]]", null],
    ["[[ ]]", null],
    ["[[]]", null],
    ["[[|x]]", null],
    ["[[ | x]]", null],
    ["Alpha", null],
    ["[[Alpha", null],
    ["Alpha]]", null],
    ["[Alpha]", null],
    ["", null],
  ])("wikilinkTarget(%j) is %j", (text, target) => {
    expect(wikilinkTarget(text)).toBe(target);
  });

  it.each([
    ["[[Alpha|A]]", "Alpha"],
    ["Alpha", "Alpha"],
    ["Home ", "Home"],
    ["  [[Work]] ", "Work"],
    ["[[ ]]", "[[ ]]"],
  ])("referenceTitle(%j) is %j", (text, title) => {
    expect(referenceTitle(text)).toBe(title);
  });
});

describe("taskHomeView", () => {
  const projects = [project("p1", { title: "Launch" }), project("p2", { title: "Alpha|A" })];
  const areas = [area("a1", { title: "Work" })];

  it.each([
    [
      "an inbox task, whatever it references",
      { status: "inbox", project: "[[Launch]]" },
      { type: "nav", id: "inbox" },
    ],
    [
      "its project, ignoring case",
      { status: "ready", project: "[[launch]]", area: "[[Work]]" },
      { type: "project", id: "p1" },
    ],
    [
      "a plain project reference",
      { status: "ready", project: "LAUNCH" },
      { type: "project", id: "p1" },
    ],
    [
      "its area when the project is unknown",
      { status: "ready", project: "[[Gone]]", area: "[[work]]" },
      { type: "area", id: "a1" },
    ],
    [
      "the brackets removed, nothing else",
      { status: "ready", project: "[[Alpha|A]]" },
      { type: "project", id: "p2" },
    ],
    [
      "No Area without a known reference",
      { status: "done", project: null, area: "[[Home]]" },
      { type: "no-area" },
    ],
  ] as const)("is %s", (_name, fields, view) => {
    expect(taskHomeView(task("t", fields), projects, areas)).toEqual(view);
  });
});
