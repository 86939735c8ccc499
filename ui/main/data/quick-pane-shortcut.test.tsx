import { act, renderHook, waitFor } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences } from "../../shared/bindings";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { queryWrapper } from "../../test/query-wrapper";
import { preferenceKeys } from "./keys";
import { defaultPreferences } from "./preferences";
import { createQueryClient } from "./query-client";
import { useChangeQuickPaneShortcut, useDefaultQuickPaneShortcut } from "./quick-pane-shortcut";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const stored: AppPreferences = { ...defaultPreferences, quickPaneShortcut: "CmdOrCtrl+Alt+K" };

describe("quick-pane shortcut change", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
    ipc.on("load_preferences", () => stored);
    ipc.on("save_preferences", () => null);
    ipc.on("update_quick_pane_shortcut", () => null);
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.success).mockClear();
  });
  afterEach(() => {
    client.clear();
  });

  async function changeHook() {
    const view = renderHook(() => useChangeQuickPaneShortcut(), {
      wrapper: queryWrapper(client),
    });
    await waitFor(() => expect(client.getQueryData(preferenceKeys.preferences())).toBeDefined());
    return view;
  }
  const registered = () => ipc.callsOf("update_quick_pane_shortcut").map((a) => a.shortcut);
  const saved = () =>
    ipc.callsOf("save_preferences").map((a) => (a.preferences as AppPreferences).quickPaneShortcut);

  it.each([
    ["a recorded shortcut", "CmdOrCtrl+Shift+K"],
    ["the default", null],
  ])("registers %s, then stores it", async (_, shortcut) => {
    const { result } = await changeHook();
    await act(() => result.current.change(shortcut));
    expect(registered()).toEqual([shortcut]);
    expect(saved()).toEqual([shortcut]);
    expect(client.getQueryData<AppPreferences>(preferenceKeys.preferences())).toEqual({
      ...stored,
      quickPaneShortcut: shortcut,
    });
    expect(toast.error).not.toHaveBeenCalled();
    expect(toast.success).toHaveBeenCalledWith("Preferences saved");
  });

  it("shows the native refusal and stores nothing", async () => {
    ipc.on("update_quick_pane_shortcut", () => {
      throw "Failed to register shortcut: the key combination is taken";
    });
    const { result } = await changeHook();
    await act(() => result.current.change("CmdOrCtrl+Q"));
    expect(toast.error).toHaveBeenCalledWith("Failed to register shortcut", {
      description: "Failed to register shortcut: the key combination is taken",
    });
    expect(registered()).toEqual(["CmdOrCtrl+Q"]);
    expect(saved()).toEqual([]);
    expect(result.current.isPending).toBe(false);
  });

  it("registers the previous shortcut again when storing fails", async () => {
    ipc.on("save_preferences", () => {
      throw "Permission denied";
    });
    const { result } = await changeHook();
    await act(() => result.current.change("CmdOrCtrl+Shift+K"));
    expect(registered()).toEqual(["CmdOrCtrl+Shift+K", "CmdOrCtrl+Alt+K"]);
    // The save's own toast is all the user sees: the old shortcut is back in force.
    const titles = vi.mocked(toast.error).mock.calls.map(([title]) => title);
    expect(new Set(titles)).toEqual(new Set(["Failed to save preferences"]));
  });

  it("says the shortcut may be out of sync when the previous one cannot be restored", async () => {
    ipc.on("save_preferences", () => {
      throw "Permission denied";
    });
    ipc.on("update_quick_pane_shortcut", (args) => {
      if (args.shortcut === "CmdOrCtrl+Alt+K") throw "Failed to register shortcut";
      return null;
    });
    const { result } = await changeHook();
    await act(() => result.current.change("CmdOrCtrl+Shift+K"));
    expect(vi.mocked(toast.error).mock.calls.at(-1)).toEqual([
      "Failed to restore previous shortcut",
      { description: "The shortcut may be out of sync. Please restart the app or try again." },
    ]);
  });

  it("does nothing before the preferences have arrived", async () => {
    ipc.on("load_preferences", () => new Promise(() => {}));
    const { result } = renderHook(() => useChangeQuickPaneShortcut(), {
      wrapper: queryWrapper(client),
    });
    await act(() => result.current.change("CmdOrCtrl+K"));
    expect(registered()).toEqual([]);
  });

  it("shows the native default, and the known text until it has arrived", async () => {
    let answer: (text: string) => void = () => {};
    ipc.on("get_default_quick_pane_shortcut", () => new Promise((resolve) => (answer = resolve)));
    const { result } = renderHook(() => useDefaultQuickPaneShortcut(), {
      wrapper: queryWrapper(client),
    });
    expect(result.current).toBe("CommandOrControl+Shift+.");
    act(() => answer("Ctrl+Shift+Period"));
    await waitFor(() => expect(result.current).toBe("Ctrl+Shift+Period"));
  });
});
