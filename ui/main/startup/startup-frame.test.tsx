import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { resetPlatformForTests } from "../../shared/platform/os";
import { installFakeIpc } from "../../test/fake-ipc";
import { createQueryClient, queryClient } from "../data/query-client";
import { MainLayout, PANE_SIZES } from "../shell/main-layout";
import { ThemeProvider } from "./theme-provider";

vi.mock("sonner", async () => ({
  toast: (await import("../../test/toast-mock")).toastMock(),
  Toaster: () => null,
}));

const source = (path: string) => readFileSync(resolve(import.meta.dirname, "../..", path), "utf8");

// The main page as it is served: its static frame and its theme script.
const page = new DOMParser().parseFromString(source("index.html"), "text/html");
const frame = page.querySelector<HTMLElement>("[data-startup-frame]")!;
const themeScript = source("public/startup/theme.js");

const classes = (element: Element) => [...element.classList].sort();
const attributes = (element: Element) =>
  [...element.attributes]
    .map((attribute) => `${attribute.name}=${attribute.value}`)
    .sort()
    .join(" ");
const sizing = (element: Element) =>
  classes(element).filter((name) => /^(size-|h-|w-|p[lr]?-|gap-)/.test(name));

/** Each icon of `root`: its box's size, its own size and what it draws. */
function icons(root: Element) {
  return [...root.querySelectorAll("svg")].map((svg) => ({
    box: sizing(svg.parentElement!),
    size: sizing(svg),
    shapes: [...svg.children].map((child) => `${child.localName} ${attributes(child)}`),
  }));
}

beforeEach(() => {
  const ipc = installFakeIpc("main", "linux");
  resetPlatformForTests();
  ipc.on("load_preferences", () => new Promise(() => {}));
  ipc.on("plugin:window|is_maximized", () => false);
  localStorage.clear();
  document.documentElement.className = "";
});

describe("the main page's static frame", () => {
  it("is the first render's frame without its texts: window, title bar, icons and panes", () => {
    render(
      <QueryClientProvider client={queryClient}>
        <MainLayout />
      </QueryClientProvider>,
    );
    const bar = document.querySelector("[data-slot=title-bar]")!;
    const [staticBar, staticMain] = [...frame.children];
    expect(classes(frame)).toEqual(classes(bar.parentElement!));
    expect(classes(staticBar)).toEqual(classes(bar));
    expect(icons(staticBar)).toEqual(icons(bar));
    expect(frame.textContent!.trim()).toBe("");

    const panes = [...staticMain.firstElementChild!.children].filter(
      (child): child is HTMLElement => !child.classList.contains("w-px"),
    );
    expect(panes.map((pane) => pane.style.flexGrow)).toEqual(
      Object.values(PANE_SIZES).map((size) => String(parseFloat(size.defaultSize))),
    );
    const looks = (element: Element | null | undefined) =>
      classes(element!).filter((name) => /^(bg-|rounded|border)/.test(name));
    expect(looks(panes[0].firstElementChild)).toEqual(
      looks(document.querySelector("[data-slot=sidebar-pane]")),
    );
    expect(panes[1].children).toHaveLength(0);
    expect(looks(panes[2].firstElementChild)).toEqual(
      looks(document.querySelector("[data-slot=detail-pane]")),
    );
  });

  it.each([
    [null, false],
    [null, true],
    ["system", false],
    ["system", true],
    ["light", true],
    ["dark", false],
    ["sepia", true],
  ])("takes the theme the first render sets (stored %s, system dark: %s)", (stored, dark) => {
    if (stored) localStorage.setItem("ui-theme", stored);
    vi.stubGlobal("matchMedia", () => ({
      matches: dark,
      addEventListener: () => {},
      removeEventListener: () => {},
    }));
    // The page runs it before anything else: here, before the provider.
    new Function(themeScript)();
    const painted = document.documentElement.className;
    expect(["light", "dark"]).toContain(painted);
    render(
      <QueryClientProvider client={createQueryClient()}>
        <ThemeProvider>
          <span />
        </ThemeProvider>
      </QueryClientProvider>,
    );
    expect(document.documentElement.className).toBe(painted);
    vi.unstubAllGlobals();
  });
});
