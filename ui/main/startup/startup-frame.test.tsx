import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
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

// The main page as it is served: its static frame, its theme script and its script's loader.
const page = new DOMParser().parseFromString(source("index.html"), "text/html");
const frame = page.querySelector<HTMLElement>("[data-startup-frame]")!;
const themeScript = source("public/startup/theme.js");
const loaderScript = source("public/startup/loader.js");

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

describe("the main page's script loader", () => {
  const frames: FrameRequestCallback[] = [];

  function runLoader() {
    const tag = document.createElement("script");
    tag.dataset.entry = "./assets/index-1.js";
    tag.dataset.preloads = "./assets/shared-2.js ./assets/esm-3.js";
    vi.spyOn(document, "currentScript", "get").mockReturnValue(tag);
    vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) =>
      frames.push(callback),
    );
    new Function(loaderScript)();
  }
  const started = () =>
    [...document.head.querySelectorAll("link[rel=modulepreload], script[type=module]")].map(
      (element) => [element.localName, element.getAttribute("href") ?? element.getAttribute("src")],
    );

  beforeEach(() => {
    frames.length = 0;
    document.head.replaceChildren();
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.unstubAllGlobals();
  });

  it("starts the preloads and then the entry after the first frame, once", () => {
    runLoader();
    expect(started()).toEqual([]);
    frames.shift()!(0);
    expect(started()).toEqual([]);
    vi.advanceTimersByTime(0);
    const expected = [
      ["link", "./assets/shared-2.js"],
      ["link", "./assets/esm-3.js"],
      ["script", "./assets/index-1.js"],
    ];
    expect(started()).toEqual(expected);
    vi.advanceTimersByTime(1000);
    expect(started()).toEqual(expected);
  });

  it("starts them without a frame too, in a window that draws none", () => {
    runLoader();
    vi.advanceTimersByTime(100);
    expect(started().map(([name]) => name)).toEqual(["link", "link", "script"]);
  });
});
