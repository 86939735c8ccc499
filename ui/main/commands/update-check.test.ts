import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import type { Channel } from "../../shared/ipc";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { checkForUpdatesFromMenu, runAutomaticUpdateCheck } from "./update-check";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

const UPDATE = {
  rid: 7,
  currentVersion: "0.1.2",
  version: "0.2.0",
  date: null,
  body: null,
  rawJson: {},
};

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
  for (const kind of ["info", "success", "error"] as const) vi.mocked(toast[kind]).mockClear();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe("Check for Updates...", () => {
  it.each([
    [
      "an offered release",
      (): unknown => UPDATE,
      "info",
      "Update Available: Version 0.2.0 is available",
    ],
    [
      "no release",
      (): unknown => null,
      "success",
      "Up to Date: You are running the latest version",
    ],
    [
      "an unreachable service",
      (): unknown => {
        throw "error sending request: dns error";
      },
      "error",
      "Update Check Failed: Could not check for updates",
    ],
  ] as const)(
    "reports %s with one toast and installs nothing",
    async (_case, answer, kind, text) => {
      ipc.on("plugin:updater|check", answer);
      await checkForUpdatesFromMenu();
      expect(toast[kind]).toHaveBeenCalledExactlyOnceWith(text, {});
      expect(ipc.callsOf("plugin:updater|download_and_install")).toEqual([]);
    },
  );
});

describe("the automatic update check", () => {
  let confirm: MockInstance<(message?: string) => boolean>;
  let alert: MockInstance<(message?: string) => void>;

  beforeEach(() => {
    confirm = vi.spyOn(window, "confirm");
    alert = vi.spyOn(window, "alert").mockImplementation(() => {});
  });

  const shown = () => [...confirm.mock.calls, ...alert.mock.calls].map(([text]) => text);

  it.each([
    ["fails", () => Promise.reject("offline")],
    ["finds nothing", () => null],
  ])("shows nothing when the check %s", async (_case, answer) => {
    ipc.on("plugin:updater|check", answer);
    await runAutomaticUpdateCheck();
    expect(shown()).toEqual([]);
    expect(toast.error).not.toHaveBeenCalled();
  });

  it("installs an offered release and restarts, each when the user agrees", async () => {
    ipc.on("plugin:updater|check", () => UPDATE);
    ipc.on("plugin:updater|download_and_install", (args) => {
      const channel = args.onEvent as Channel;
      ipc.callback(channel.id, {
        index: 0,
        message: { event: "Started", data: { contentLength: 3 } },
      });
      ipc.callback(channel.id, { index: 1, message: { event: "Finished" } });
      return null;
    });
    ipc.on("plugin:process|restart", () => null);
    confirm.mockReturnValue(true);
    await runAutomaticUpdateCheck();
    expect(shown()).toEqual([
      "Update available: 0.2.0\n\nWould you like to install this update now?",
      "Update completed successfully!\n\nWould you like to restart the app now to use the new version?",
    ]);
    expect(ipc.callsOf("plugin:updater|download_and_install")).toEqual([
      { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 7 },
    ]);
    expect(ipc.callsOf("plugin:process|restart")).toHaveLength(1);
  });

  it("installs nothing when the user declines, and keeps running when the restart is declined", async () => {
    ipc.on("plugin:updater|check", () => UPDATE);
    ipc.on("plugin:updater|download_and_install", () => null);
    confirm.mockReturnValueOnce(false);
    await runAutomaticUpdateCheck();
    expect(ipc.callsOf("plugin:updater|download_and_install")).toEqual([]);

    confirm.mockReturnValueOnce(true).mockReturnValueOnce(false);
    await runAutomaticUpdateCheck();
    expect(ipc.callsOf("plugin:updater|download_and_install")).toHaveLength(1);
    expect(ipc.callsOf("plugin:process|restart")).toEqual([]);
  });

  it("tells of a refused package with the extension's text", async () => {
    ipc.on("plugin:updater|check", () => UPDATE);
    ipc.on("plugin:updater|download_and_install", () => {
      throw "the signature of the package does not verify";
    });
    confirm.mockReturnValue(true);
    await runAutomaticUpdateCheck();
    expect(alert.mock.calls.map(([text]) => text)).toEqual([
      "Update failed: There was a problem with the automatic download.\n\nthe signature of the package does not verify",
    ]);
    expect(ipc.callsOf("plugin:process|restart")).toEqual([]);
  });
});
