import "@testing-library/jest-dom/vitest";
import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// Small, busy machines: give asynchronous expectations room before they count as failed.
configure({ asyncUtilTimeout: 5_000 });

afterEach(() => {
  cleanup();
});

// jsdom lays nothing out and leaves out several browser interfaces. The stand-ins below do
// nothing visible; they exist so that components which use these interfaces can mount.

// Resizable panes, the date picker's row measurement and the virtual lists observe sizes.
class NoResizeObserver {
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
}
globalThis.ResizeObserver ??= NoResizeObserver as unknown as typeof ResizeObserver;

// Lazy sections and the date picker's month label watch which rows are in view.
class NoIntersectionObserver {
  readonly root = null;
  readonly rootMargin = "0px";
  readonly thresholds: readonly number[] = [0];
  observe(): void {}
  unobserve(): void {}
  disconnect(): void {}
  takeRecords(): IntersectionObserverEntry[] {
    return [];
  }
}
globalThis.IntersectionObserver ??=
  NoIntersectionObserver as unknown as typeof IntersectionObserver;

// Lists keep the selected row in view, and the date picker scrolls to the chosen week.
Element.prototype.scrollIntoView ??= function scrollIntoView() {};
Element.prototype.scrollTo ??= function scrollTo() {};
// jsdom's own window.scrollTo only logs "not implemented".
window.scrollTo = () => {};

// The theme provider and responsive layouts ask for media queries (never matching here).
window.matchMedia ??= (query: string): MediaQueryList =>
  ({
    matches: false,
    media: query,
    onchange: null,
    addListener: () => {},
    removeListener: () => {},
    addEventListener: () => {},
    removeEventListener: () => {},
    dispatchEvent: () => false,
  }) as MediaQueryList;

// Copy commands and the editor's paste handling use the asynchronous clipboard; tests read
// what was written through `navigator.clipboard.readText` or spy on `writeText`.
if (!navigator.clipboard) {
  let clipboardText = "";
  Object.defineProperty(navigator, "clipboard", {
    configurable: true,
    value: {
      writeText: async (text: string) => {
        clipboardText = text;
      },
      readText: async () => clipboardText,
    },
  });
}

// The Markdown editor measures text ranges for its cursor and selection.
const emptyRects = () => [] as unknown as DOMRectList;
const zeroRect = () => new DOMRect(0, 0, 0, 0);
Range.prototype.getClientRects ??= emptyRects;
Range.prototype.getBoundingClientRect ??= zeroRect;
document.elementFromPoint ??= () => null;
