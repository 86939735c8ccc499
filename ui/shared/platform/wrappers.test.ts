import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { appVersion } from "./app";
import { writeClipboardText } from "./clipboard";
import { currentDeepLinks } from "./deep-link";
import { chooseDirectory } from "./dialog";
import { createMenu, createMenuItem, createPredefinedItem, popupMenu, setAsAppMenu } from "./menu";
import { openPath, openUrl, revealItemsInDir } from "./opener";
import { getPlatform, resetPlatformForTests, systemLocale } from "./os";
import { restartApp } from "./process";
import { checkForUpdate, downloadAndInstall, type AvailableUpdate } from "./updater";

describe("platform wrappers", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc("main");
  });

  // The command keys and argument shapes the shell's extensions read.
  it.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["locale", () => systemLocale(), "plugin:os|locale", {}],
    ["version", () => appVersion(), "plugin:app|version", {}],
    [
      "clipboard",
      () => writeClipboardText("x"),
      "plugin:clipboard-manager|write_text",
      { text: "x" },
    ],
    ["open url", () => openUrl("https://a"), "plugin:opener|open_url", { url: "https://a" }],
    ["open path", () => openPath("/a"), "plugin:opener|open_path", { path: "/a" }],
    [
      "reveal",
      () => revealItemsInDir(["/a"]),
      "plugin:opener|reveal_item_in_dir",
      { paths: ["/a"] },
    ],
    [
      "directory",
      () => chooseDirectory("/home"),
      "plugin:dialog|open",
      { options: { directory: true, multiple: false, defaultPath: "/home" } },
    ],
    [
      "directory without a start",
      () => chooseDirectory(null),
      "plugin:dialog|open",
      { options: { directory: true, multiple: false } },
    ],
    ["restart", () => restartApp(), "plugin:process|restart", {}],
    ["deep links", () => currentDeepLinks(), "plugin:deep-link|get_current", {}],
    ["update check", () => checkForUpdate(), "plugin:updater|check", {}],
  ])("%s sends %s", async (_name, call, cmd, args) => {
    ipc.on(cmd, () => null);
    await call();
    expect(ipc.calls).toEqual([{ cmd, args }]);
  });

  it("builds menus from resources and frees item handlers on release", async () => {
    let next = 1;
    ipc.on("plugin:menu|new", () => [next++, "id"]);
    ipc.on("plugin:menu|set_as_app_menu", () => null).on("plugin:menu|popup", () => null);
    const clicked: string[] = [];
    const before = ipc.callbackCount();
    const item = await createMenuItem({ id: "about", text: "About" }, (id) => clicked.push(id));
    const separator = await createPredefinedItem("Separator");
    const menu = await createMenu([item, separator]);
    await setAsAppMenu(menu);
    await popupMenu(menu);
    const sent = ipc.callsOf("plugin:menu|new");
    expect(sent[0]).toEqual({
      kind: "MenuItem",
      options: { id: "about", text: "About" },
      handler: expect.stringMatching(/^__CHANNEL__:\d+$/),
    });
    expect(sent[1]).toEqual({ kind: "Predefined", options: { item: "Separator" } });
    expect(sent[2]).toEqual({
      kind: "Menu",
      options: {
        items: [
          [1, "MenuItem"],
          [2, "Predefined"],
        ],
      },
    });
    expect(ipc.callsOf("plugin:menu|set_as_app_menu")).toEqual([{ rid: 3 }]);
    expect(ipc.callsOf("plugin:menu|popup")).toEqual([{ rid: 3 }]);

    const channel = Number(String(sent[0].handler).split(":")[1]);
    ipc.callback(channel, { index: 0, message: "about" });
    expect(clicked).toEqual(["about"]);
    item.release();
    expect(ipc.callbackCount()).toBe(before);
  });

  it("drops the click handler of an item the shell refused", async () => {
    ipc.on("plugin:menu|new", () => {
      throw "MenuItem needs a text";
    });
    const before = ipc.callbackCount();
    await expect(createMenuItem({ id: "x", text: "" }, () => {})).rejects.toBe(
      "MenuItem needs a text",
    );
    expect(ipc.callbackCount()).toBe(before);
  });

  it("downloads an update by its resource id with a progress channel", async () => {
    ipc.on("plugin:updater|download_and_install", () => null);
    const update: AvailableUpdate = {
      rid: 7,
      currentVersion: "0.1.2",
      version: "0.2.0",
      date: null,
      body: null,
      rawJson: {},
    };
    await downloadAndInstall(update);
    expect(ipc.callsOf("plugin:updater|download_and_install")).toEqual([
      { onEvent: expect.stringMatching(/^__CHANNEL__:\d+$/), rid: 7 },
    ]);
  });
});

describe("platform detection", () => {
  beforeEach(() => resetPlatformForTests());

  it.each([
    ["macos", "macos"],
    ["windows", "windows"],
    ["linux", "linux"],
    ["freebsd", "linux"],
    ["", "macos"],
  ])("the page interface's %j is %s", (name, expected) => {
    installFakeIpc("main", name);
    expect(getPlatform()).toBe(expected);
  });

  it("falls back to macos without a page interface and keeps its first answer", () => {
    delete window.__QUORLA_IPC__;
    expect(getPlatform()).toBe("macos");
    installFakeIpc("main", "linux");
    expect(getPlatform()).toBe("macos");
  });
});
