import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { emit, listen } from "./events";

describe("events", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc("quick-pane");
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
});
