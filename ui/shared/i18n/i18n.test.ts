import { afterEach, describe, expect, it } from "vitest";
import {
  availableLanguages,
  changeLanguage,
  i18n,
  isTextKey,
  languageDisplayName,
  t,
  type TextKey,
} from "./i18n";
import { en } from "./en";

describe("texts", () => {
  afterEach(async () => {
    await changeLanguage("en");
  });

  it.each([
    ["preferences.appearance.theme", undefined, "Theme"],
    ["preferences.appearance.theme.dark", undefined, "Dark"],
    ["preferences.general", undefined, "General"],
    ["menu.about", { appName: "Quorla" }, "About Quorla"],
    [
      "toast.error.windowCloseFailed",
      { message: "<b>no</b> & more" },
      "Failed to close window: <b>no</b> & more",
    ],
    ["dates.lastDay", { day: "Mon" }, "Last Mon"],
    ["commands.group.nonsense", undefined, "commands.group.nonsense"],
  ])("looks up %s", (key, values, text) => {
    // An unknown key is a type error; at run time it shows as itself.
    expect(t(key as TextKey, values)).toBe(text);
  });

  it.each([
    ["commands.toggleLeftSidebar.label", true],
    ["commands.noSuchCommand.label", false],
    ["toString", false],
  ])("tells whether %s is a text of the table", (key, known) => {
    expect(isTextKey(key)).toBe(known);
  });

  it("has the whole table, every key shaped as camelCase segments", () => {
    expect(Object.keys(en)).toHaveLength(273);
    for (const key of Object.keys(en)) expect(key).toMatch(/^[a-z][A-Za-z]*(\.[a-z][A-Za-z]*)+$/);
    const placeholders = new Set(
      Object.values(en).flatMap((text) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1])),
    );
    expect([...placeholders].sort()).toEqual(["appName", "day", "message", "path"]);
  });

  it("offers English alone", () => {
    expect(availableLanguages).toEqual(["en"]);
    expect(availableLanguages.map(languageDisplayName)).toEqual(["English"]);
    expect(languageDisplayName("xx")).toBe("xx");
  });

  it("sets direction and language of the document on every change", async () => {
    await changeLanguage("he");
    expect(document.documentElement.dir).toBe("rtl");
    expect(document.documentElement.lang).toBe("he");
    // No table for Hebrew: English texts stand in.
    expect(t("dates.today")).toBe("Today");
    await changeLanguage("en");
    expect(document.documentElement.dir).toBe("ltr");
    expect(i18n.language).toBe("en");
  });
});
