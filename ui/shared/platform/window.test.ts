import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { getCurrentWindow } from "./window";

describe("window handle", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc("quick-pane");
  });

  it("sends window operations with the page's own label", async () => {
    ipc.on("plugin:window|is_maximized", () => true).on("plugin:window|set_fullscreen", () => null);
    const win = getCurrentWindow();
    expect(await win.isMaximized()).toBe(true);
    await win.setFullscreen(true);
    expect(ipc.calls).toEqual([
      { cmd: "plugin:window|is_maximized", args: { label: "quick-pane" } },
      { cmd: "plugin:window|set_fullscreen", args: { label: "quick-pane", value: true } },
    ]);
  });

  it("reports focus and blur of the own window as true and false, with one unlisten", async () => {
    const seen: boolean[] = [];
    const unlisten = await getCurrentWindow().onFocusChanged((e) => seen.push(e.payload));
    ipc.emit("quorla://focus", null);
    ipc.emit("quorla://blur", null);
    ipc.emit("quorla://focus", null, "main");
    unlisten();
    ipc.emit("quorla://focus", null);
    expect(seen).toEqual([true, false]);
  });
});
