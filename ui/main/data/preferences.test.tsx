import { act, renderHook, waitFor } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppPreferences } from "../../shared/bindings";
import { i18n } from "../../shared/i18n/i18n";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { queryWrapper } from "../../test/query-wrapper";
import { chooseLanguage } from "../startup/language";
import { defaultPreferences, usePreferences, useSavePreferences } from "./preferences";
import { createQueryClient } from "./query-client";
import { preferenceKeys } from "./keys";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const stored: AppPreferences = {
  ...defaultPreferences,
  theme: "dark",
  language: "en",
  tasksDir: "/t",
};

describe("preferences data", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  beforeEach(() => {
    ipc = installFakeIpc();
    client = createQueryClient();
    vi.mocked(toast.error).mockClear();
    vi.mocked(toast.success).mockClear();
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });
  const hook = <T,>(fn: () => T) => renderHook(fn, { wrapper: queryWrapper(client) });

  it("loads the stored preferences, and the defaults with a warning when the load answers an error", async () => {
    ipc.on("load_preferences", () => stored);
    const first = hook(() => usePreferences());
    await waitFor(() => expect(first.result.current.data).toEqual(stored));
    expect(toast.error).not.toHaveBeenCalled();

    client.clear();
    ipc.on("load_preferences", () => {
      throw "Failed to parse preferences: expected value at line 1";
    });
    const second = hook(() => usePreferences());
    await waitFor(() => expect(second.result.current.isSuccess).toBe(true));
    expect(second.result.current.data).toEqual(defaultPreferences);
    expect(toast.error).toHaveBeenCalledWith("Preferences could not be read", {
      id: "preferences-unreadable",
      description:
        "Failed to parse preferences: expected value at line 1. The defaults are shown; " +
        "before a change is saved, the file is kept as preferences.json.unreadable.",
    });
  });

  it("says where the save kept an unreadable file", async () => {
    ipc.on("save_preferences", () => "/data/preferences.json.unreadable");
    const { result } = hook(() => useSavePreferences());
    await act(() => result.current.mutateAsync(stored));
    expect(client.getQueryData(preferenceKeys.preferences())).toEqual(stored);
    expect(toast.success).toHaveBeenCalledWith("Preferences saved", {
      description:
        "The preferences file that could not be read was kept as /data/preferences.json.unreadable",
    });
  });

  it("caches the record sent on a successful save", async () => {
    ipc.on("save_preferences", () => null);
    const { result } = hook(() => useSavePreferences());
    await act(() => result.current.mutateAsync(stored));
    expect(ipc.callsOf("save_preferences")).toEqual([{ preferences: stored }]);
    expect(client.getQueryData(preferenceKeys.preferences())).toEqual(stored);
    expect(toast.success).toHaveBeenCalledWith("Preferences saved");
  });

  it("shows the native text twice for a refused save and keeps the cached record", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    client.setQueryData(preferenceKeys.preferences(), stored);
    ipc.on("save_preferences", () => {
      throw "Invalid theme: must be 'light', 'dark', or 'system'";
    });
    const { result } = hook(() => useSavePreferences());
    act(() => result.current.mutate({ ...stored, theme: "blue" }));
    await vi.advanceTimersByTimeAsync(1_100);
    await waitFor(() => expect(result.current.isError).toBe(true));
    expect(vi.mocked(toast.error).mock.calls).toEqual([
      [
        "Failed to save preferences",
        { description: "Invalid theme: must be 'light', 'dark', or 'system'" },
      ],
      [
        "Failed to save preferences",
        { description: "Invalid theme: must be 'light', 'dark', or 'system'" },
      ],
    ]);
    expect(client.getQueryData(preferenceKeys.preferences())).toEqual(stored);
  });
});

describe("language choice", () => {
  let ipc: FakeIpc;
  beforeEach(async () => {
    ipc = installFakeIpc();
    await i18n.changeLanguage("he");
  });

  it.each([
    ["a saved offered language", "en", () => "de-DE", false],
    ["a saved language not offered", "fr", () => "en-GB", false],
    ["the system locale when nothing is saved", null, () => "EN-us", true],
    ["English for a system locale not offered", null, () => "de-DE", true],
    ["English without a system locale", null, () => null, true],
    [
      "English when the locale command fails",
      "",
      () => {
        throw "not allowed";
      },
      true,
    ],
  ])("picks %s", async (_name, saved, locale, asksSystem) => {
    ipc.on("plugin:os|locale", locale);
    await chooseLanguage(saved);
    expect(i18n.language).toBe("en");
    expect(document.documentElement.dir).toBe("ltr");
    expect(ipc.callsOf("plugin:os|locale")).toHaveLength(asksSystem ? 1 : 0);
  });

  it("announces no change when the language chosen is the one in use", async () => {
    await i18n.changeLanguage("en");
    const announced = vi.fn();
    i18n.on("languageChanged", announced);
    try {
      await chooseLanguage("en");
      await chooseLanguage(null);
    } finally {
      i18n.off("languageChanged", announced);
    }
    expect(announced).not.toHaveBeenCalled();
    expect(i18n.language).toBe("en");
  });
});
