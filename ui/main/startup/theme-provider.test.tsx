import { QueryClientProvider } from "@tanstack/react-query";
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { applyStoredTheme } from "../../shared/theme";
import { installFakeIpc } from "../../test/fake-ipc";
import { createQueryClient } from "../data/query-client";
import { ThemeProvider, useTheme } from "./theme-provider";

function fakeMedia(dark: boolean) {
  const listeners = new Set<() => void>();
  const media = {
    matches: dark,
    addEventListener: (_: string, fn: () => void) => listeners.add(fn),
    removeEventListener: (_: string, fn: () => void) => listeners.delete(fn),
  };
  vi.stubGlobal("matchMedia", () => media);
  return {
    set(next: boolean) {
      media.matches = next;
      listeners.forEach((fn) => fn());
    },
    listeners,
  };
}

describe("theme", () => {
  beforeEach(() => {
    installFakeIpc().on("load_preferences", () => new Promise(() => {}));
    localStorage.clear();
    document.documentElement.className = "";
  });
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("follows the system appearance while system is chosen, and stops after another choice", () => {
    const media = fakeMedia(false);
    let setTheme: ReturnType<typeof useTheme>["setTheme"] = () => {};
    function Probe() {
      setTheme = useTheme().setTheme;
      return null;
    }
    render(
      <QueryClientProvider client={createQueryClient()}>
        <ThemeProvider>
          <Probe />
        </ThemeProvider>
      </QueryClientProvider>,
    );
    expect(document.documentElement.className).toBe("light");
    act(() => media.set(true));
    expect(document.documentElement.className).toBe("dark");
    act(() => setTheme("light"));
    expect(media.listeners.size).toBe(0);
    act(() => media.set(false));
    act(() => media.set(true));
    expect(document.documentElement.className).toBe("light");
  });

  it("gives a default outside a provider", () => {
    let value: ReturnType<typeof useTheme> | undefined;
    function Probe() {
      value = useTheme();
      return null;
    }
    render(<Probe />);
    expect(value?.theme).toBe("system");
    expect(() => value?.setTheme("dark")).not.toThrow();
  });

  it.each([
    [null, true, "dark"],
    [null, false, "light"],
    ["system", true, "dark"],
    ["dark", false, "dark"],
    ["light", true, "light"],
  ])(
    "applies the stored theme %s (system dark: %s) as %s, reading the system once",
    (stored, dark, applied) => {
      if (stored) localStorage.setItem("ui-theme", stored);
      const media = fakeMedia(dark);
      document.documentElement.classList.add("light", "dark");
      applyStoredTheme();
      expect(document.documentElement.className).toBe(applied);
      expect(media.listeners.size).toBe(0);
    },
  );
});
