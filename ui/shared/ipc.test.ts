import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../test/fake-ipc";
import { Channel, emit, getCurrentWindow, invoke, listen } from "./ipc";

describe("page interface", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc("quick-pane");
  });

  it("rejects arguments that cannot be serialised instead of sending them", async () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    ipc.on("greet", () => "hi");
    await expect(invoke("greet", { cyclic })).rejects.toBeInstanceOf(Error);
    expect(ipc.calls).toEqual([]);
  });

  it("listens with the target form and unlistens with the event id", async () => {
    const seen: unknown[] = [];
    const unlisten = await listen<string>("vault-changed", (e) => seen.push(e.payload));
    await listen("theme-changed", () => {}, { target: "main" });
    expect(ipc.callsOf("plugin:event|listen").map((a) => a.target)).toEqual([
      { kind: "Any" },
      { kind: "AnyLabel", label: "main" },
    ]);
    ipc.emit("vault-changed", "x");
    unlisten();
    ipc.emit("vault-changed", "y");
    expect(seen).toEqual(["x"]);
    expect(ipc.callsOf("plugin:event|unlisten")).toEqual([
      { event: "vault-changed", eventId: expect.any(Number) },
    ]);
  });

  it("drops the callback when the listen registration fails", async () => {
    ipc.on("plugin:event|listen", () => {
      throw "not allowed";
    });
    const before = ipc.callbackCount();
    await expect(listen("x", () => {})).rejects.toBe("not allowed");
    expect(ipc.callbackCount()).toBe(before);
  });

  it("emits through the event command", async () => {
    const handler = vi.fn();
    await listen("task-created", handler);
    await emit("task-created", { id: "1" });
    expect(ipc.callsOf("plugin:event|emit")).toEqual([
      { event: "task-created", payload: { id: "1" } },
    ]);
    expect(handler).toHaveBeenCalledWith(expect.objectContaining({ payload: { id: "1" } }));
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

  it("hands channel messages over in order and ends on the end message", () => {
    const got: number[] = [];
    const channel = new Channel<number>((m) => got.push(m));
    expect(JSON.stringify({ onEvent: channel })).toBe(`{"onEvent":"__CHANNEL__:${channel.id}"}`);
    ipc.callback(channel.id, { index: 1, message: 20 });
    ipc.callback(channel.id, { index: 0, message: 10 });
    ipc.callback(channel.id, { index: 2, end: true });
    expect(got).toEqual([10, 20]);
    ipc.callback(channel.id, { index: 3, message: 30 });
    expect(got).toEqual([10, 20]);
  });
});
