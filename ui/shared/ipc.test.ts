import { afterEach, describe, expect, it } from "vitest";
import { ipc, type QuorlaIpc } from "./ipc";

describe("ipc", () => {
  afterEach(() => {
    delete window.__QUORLA_IPC__;
  });
  it("is absent outside the app and found when injected", () => {
    expect(ipc()).toBeUndefined();
    const fake = { os: { platform: "linux" } } as unknown as QuorlaIpc;
    window.__QUORLA_IPC__ = fake;
    expect(ipc()).toBe(fake);
  });
});
