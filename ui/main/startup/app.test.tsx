import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences } from "../../shared/bindings";
import { i18n } from "../../shared/i18n/i18n";
import { applyStoredTheme } from "../../shared/theme";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { MainApp } from "./app";
import type { CrashRecord } from "./error-boundary";
import { showNotification } from "./notifications";
import { defaultPreferences } from "../data/preferences";
import { createQueryClient } from "../data/query-client";
import { defaultStartupParts, type StartupParts } from "./startup-parts";
import { useTheme } from "./theme-provider";
import { useTaskCreatedListener } from "../data/task-created";
import { vaultKeys } from "../data/keys";

vi.mock("sonner", async () => ({
  toast: (await import("../../test/toast-mock")).toastMock(),
  Toaster: () => null,
}));

function ThemeProbe() {
  const { theme, setTheme } = useTheme();
  useTaskCreatedListener();
  return (
    <button type="button" onClick={() => setTheme("dark")}>
      theme:{theme}
    </button>
  );
}

let faulty = false;
function Faulty() {
  if (faulty) throw new Error("render failed");
  return <ThemeProbe />;
}

function partsWith(overrides: Partial<StartupParts> = {}): StartupParts {
  return {
    ...defaultStartupParts,
    buildApplicationMenu: vi.fn(() => Promise.resolve()),
    installMenuRebuildTriggers: vi.fn(),
    preloadDeferredParts: vi.fn(() => Promise.resolve()),
    startAutomaticUpdateCheck: vi.fn(),
    registerStaticCommands: vi.fn(),
    untilFirstRows: () => Promise.resolve(),
    Layout: ThemeProbe,
    ...overrides,
  };
}

describe("main window root", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  let preferences: AppPreferences;

  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
    preferences = { ...defaultPreferences };
    localStorage.clear();
    document.documentElement.className = "";
    ipc
      .on("load_preferences", () => preferences)
      .on("cleanup_old_recovery_files", () => 0)
      .on("plugin:os|locale", () => "en-US")
      .on("save_emergency_data", () => null);
    faulty = false;
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });

  const renderApp = (parts: StartupParts) =>
    render(
      <QueryClientProvider client={client}>
        <MainApp parts={parts} />
      </QueryClientProvider>,
    );

  it("runs the start-up chain in order and cleans up recovery files", async () => {
    const order: string[] = [];
    const parts = partsWith({
      registerStaticCommands: () => order.push("commands"),
      buildApplicationMenu: async () => {
        order.push(`menu:${i18n.language}`);
      },
      installMenuRebuildTriggers: () => order.push("triggers"),
      preloadDeferredParts: async () => {
        order.push("preload");
      },
    });
    await i18n.changeLanguage("he");
    renderApp(parts);
    await waitFor(() => expect(order).toEqual(["commands", "menu:en", "triggers", "preload"]));
    expect(ipc.callsOf("cleanup_old_recovery_files")).toHaveLength(1);
    expect(ipc.listenerCount("vault-changed")).toBe(1);
  });

  it("builds the menu only once the first task rows are shown", async () => {
    let shown: (() => void) | null = null;
    const parts = partsWith({
      untilFirstRows: () =>
        new Promise<void>((resolve) => {
          shown = resolve;
        }),
    });
    renderApp(parts);
    await waitFor(() => expect(shown).not.toBeNull());
    await act(async () => {});
    expect(parts.buildApplicationMenu).not.toHaveBeenCalled();
    await act(async () => shown?.());
    await waitFor(() => expect(parts.installMenuRebuildTriggers).toHaveBeenCalledTimes(1));
    expect(parts.buildApplicationMenu).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(parts.preloadDeferredParts).toHaveBeenCalledTimes(1));
  });

  it("skips the rest of the chain when loading the preferences cannot be carried out", async () => {
    ipc.on("load_preferences", () => {
      throw new Error("transport");
    });
    const parts = partsWith();
    renderApp(parts);
    await waitFor(() => expect(ipc.callsOf("cleanup_old_recovery_files")).toHaveLength(1));
    await act(async () => {});
    expect(parts.buildApplicationMenu).not.toHaveBeenCalled();
    expect(parts.installMenuRebuildTriggers).not.toHaveBeenCalled();
  });

  it("starts the update check 5 s after start, however long the menu takes", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    const parts = partsWith({ buildApplicationMenu: () => new Promise(() => {}) });
    renderApp(parts);
    await act(() => vi.advanceTimersByTimeAsync(4_999));
    expect(parts.startAutomaticUpdateCheck).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(parts.startAutomaticUpdateCheck).toHaveBeenCalledTimes(1);
  });

  it("cancels the update check when the root goes away", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    const parts = partsWith();
    const { unmount } = renderApp(parts);
    unmount();
    await vi.advanceTimersByTimeAsync(6_000);
    expect(parts.startAutomaticUpdateCheck).not.toHaveBeenCalled();
  });

  it("adopts the preferred theme without writing it to local storage", async () => {
    localStorage.setItem("ui-theme", "light");
    preferences = { ...preferences, theme: "dark" };
    renderApp(partsWith());
    await screen.findByText("theme:dark");
    expect(document.documentElement.classList.contains("dark")).toBe(true);
    expect(document.documentElement.classList.contains("light")).toBe(false);
    expect(localStorage.getItem("ui-theme")).toBe("light");
    expect(ipc.callsOf("plugin:event|emit")).toEqual([]);
  });

  it("starts with system for a stored value that is no choice, while the quick pane takes it as a class", async () => {
    localStorage.setItem("ui-theme", "sepia");
    preferences = { ...preferences, theme: "" };
    renderApp(partsWith());
    await screen.findByText("theme:system");
    expect(document.documentElement.className).toBe("light");
    applyStoredTheme();
    expect(document.documentElement.className).toBe("sepia");
  });

  it("stores a chosen theme and tells every window", async () => {
    renderApp(partsWith());
    await waitFor(() => expect(client.getQueryData(["preferences"])).toBeDefined());
    fireEvent.click(await screen.findByText("theme:system"));
    await screen.findByText("theme:dark");
    expect(localStorage.getItem("ui-theme")).toBe("dark");
    expect(document.documentElement.className).toBe("dark");
    expect(ipc.callsOf("plugin:event|emit")).toEqual([
      { event: "theme-changed", payload: { theme: "dark" } },
    ]);
  });

  it("appends tasks created in the quick pane", async () => {
    client.setQueryData(vaultKeys.tasks(), [task("a")]);
    renderApp(partsWith());
    await waitFor(() => expect(ipc.listenerCount("task-created")).toBe(1));
    ipc.emit("task-created", task("q"), "quick-pane");
    expect(client.getQueryData<{ id: string }[]>(vaultKeys.tasks())?.map((t) => t.id)).toEqual([
      "a",
      "q",
    ]);
  });

  it("saves one crash record per caught failure and renders again on Try Again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    faulty = true;
    renderApp(partsWith({ Layout: Faulty }));
    await screen.findByText("Something went wrong");
    await waitFor(() => expect(ipc.callsOf("save_emergency_data")).toHaveLength(1));
    const [{ filename, data }] = ipc.callsOf("save_emergency_data") as unknown as {
      filename: string;
      data: CrashRecord;
    }[];
    expect(filename).toMatch(/^crash-\d+\.json$/);
    expect(filename).toBe(`crash-${data.timestamp}.json`);
    expect(data).toMatchObject({
      url: window.location.href,
      userAgent: navigator.userAgent,
      state: { url: window.location.href, userAgent: navigator.userAgent },
      crashInfo: { error: "render failed", componentStack: expect.stringContaining("Faulty") },
    });
    expect(data.state.timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    // The vault sync lives outside the boundary and keeps listening.
    expect(ipc.listenerCount("vault-changed")).toBe(1);

    fireEvent.click(screen.getByText("Try Again"));
    await waitFor(() => expect(ipc.callsOf("save_emergency_data")).toHaveLength(2));
    faulty = false;
    fireEvent.click(await screen.findByText("Try Again"));
    await screen.findByText("theme:system");
  });
});

describe("notifications helper", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    for (const fn of [toast.success, toast.error, toast.info, toast.warning])
      vi.mocked(fn).mockClear();
  });

  it.each([
    ["success", "Saved", "all of it", "success", "Saved: all of it"],
    ["warning", "Careful", undefined, "warning", "Careful"],
    ["info", "Note", "", "info", "Note"],
    ["error", "Failed", "why", "error", "Failed: why"],
  ] as const)("shows a %s toast", async (type, title, message, method, text) => {
    await showNotification(title, message, { type });
    expect(vi.mocked(toast[method])).toHaveBeenCalledWith(text, {});
  });

  it("passes a duration on", async () => {
    await showNotification("Hi", undefined, { duration: 1234 });
    expect(toast.info).toHaveBeenCalledWith("Hi", { duration: 1234 });
  });

  it("falls back to an error toast when a native notification fails", async () => {
    ipc.on("send_native_notification", () => {
      throw "no notification server";
    });
    await showNotification("Done", "all tasks", { type: "success", native: true });
    expect(ipc.callsOf("send_native_notification")).toEqual([{ title: "Done", body: "all tasks" }]);
    expect(toast.error).toHaveBeenCalledWith("Done: all tasks");
    expect(toast.success).not.toHaveBeenCalled();

    ipc.on("send_native_notification", () => null);
    await showNotification("Quiet", undefined, { native: true });
    expect(ipc.callsOf("send_native_notification")[1]).toEqual({ title: "Quiet", body: null });
    expect(toast.error).toHaveBeenCalledTimes(1);
  });
});
