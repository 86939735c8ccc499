import { render } from "@testing-library/react";
import {
  CalendarIcon,
  Check,
  ChevronDown,
  ChevronRight,
  Flag,
  Folder,
  Hourglass,
  Inbox,
  Plus,
  Snowflake,
  X,
  type LucideIcon,
} from "lucide-react";
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { MaskIcon, type MaskIconName } from "./mask-icon";

// Read as a file: the test run hands style sheets to modules empty.
const css = readFileSync(join(dirname(fileURLToPath(import.meta.url)), "mask-icons.css"), "utf8");

// Each drawing, and the stroke width it is drawn with where it is not the icon set's own.
const ICONS: Record<MaskIconName, [LucideIcon, number?]> = {
  calendar: [CalendarIcon],
  flag: [Flag],
  hourglass: [Hourglass],
  "chevron-down": [ChevronDown],
  "chevron-right": [ChevronRight],
  folder: [Folder],
  plus: [Plus],
  "mark-check": [Check, 3],
  "mark-x": [X, 3],
  "mark-snowflake": [Snowflake, 2.5],
  "mark-inbox": [Inbox, 2.5],
};

// The shapes of an SVG and how they are stroked, as comparable texts.
const shapes = (svg: Element) =>
  [...svg.children].map(
    (el) =>
      el.localName +
      [...el.attributes]
        .map((a) => ` ${a.name}=${a.value}`)
        .sort()
        .join(""),
  );
const stroke = (svg: Element) =>
  ["viewBox", "fill", "stroke-width", "stroke-linecap", "stroke-linejoin"].map(
    (name) => `${name}=${svg.getAttribute(name)}`,
  );

function maskOf(name: string): Element {
  const rule = new RegExp(
    `\\.mask-icon-${name}\\s*\\{[^}]*url\\("data:image/svg\\+xml,([^"]+)"\\)`,
  );
  const match = rule.exec(css);
  if (!match) throw new Error(`no mask for ${name}`);
  const doc = new DOMParser().parseFromString(decodeURIComponent(match[1]), "image/svg+xml");
  return doc.documentElement;
}

describe("MaskIcon", () => {
  it.each(Object.entries(ICONS))("draws %s as the icon set draws it", (name, [Icon, width]) => {
    const { container } = render(<Icon strokeWidth={width} />);
    const drawn = container.querySelector("svg")!;
    const mask = maskOf(name);
    expect(mask.localName).toBe("svg");
    expect(shapes(mask)).toEqual(shapes(drawn));
    expect(stroke(mask)).toEqual(stroke(drawn));
    // Opaque where the icon strokes, whatever the text colour (the element fills with it).
    expect(mask.getAttribute("stroke")).toBe("black");
  });

  it("is one hidden element in the text colour, sized by its class", () => {
    const { container } = render(<MaskIcon name="flag" className="size-3" />);
    const icon = container.firstElementChild!;
    expect(icon.localName).toBe("span");
    expect(icon.getAttribute("aria-hidden")).toBe("true");
    expect(icon.className).toBe("mask-icon mask-icon-flag size-3");
    expect(icon.childElementCount).toBe(0);
    expect(css).toMatch(/\.mask-icon\s*\{[^}]*background-color:\s*currentColor/);
  });
});
