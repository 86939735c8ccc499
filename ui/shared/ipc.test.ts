import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../test/fake-ipc";
import { Channel, invoke } from "./ipc";

describe("page interface", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc("quick-pane");
  });

  it("rejects arguments that cannot be serialised, as the transport refuses them, sending nothing", async () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    ipc.on("greet", () => "hi");
    await expect(invoke("greet", { cyclic })).rejects.toBeInstanceOf(Error);
    expect(ipc.calls).toEqual([]);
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
