import { renderHook, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { installFakeIpc } from "../../test/fake-ipc";
import { useEventListener } from "./use-event";

describe("useEventListener", () => {
  it("undoes a registration that completes only after the unmount", async () => {
    const ipc = installFakeIpc();
    let answer!: (id: number) => void;
    ipc.on("plugin:event|listen", () => new Promise<number>((resolve) => (answer = resolve)));
    ipc.on("plugin:event|unlisten", () => null);
    const handler = vi.fn();
    const { unmount } = renderHook(() => useEventListener("task-created", handler));
    unmount();
    answer(7);
    await waitFor(() =>
      expect(ipc.callsOf("plugin:event|unlisten")).toEqual([{ event: "task-created", eventId: 7 }]),
    );
    expect(ipc.callbackCount()).toBe(0);
  });

  it("calls the latest handler without registering again", async () => {
    const ipc = installFakeIpc();
    const first = vi.fn();
    const second = vi.fn();
    const { rerender } = renderHook(({ fn }) => useEventListener<number>("vault-changed", fn), {
      initialProps: { fn: first },
    });
    await waitFor(() => expect(ipc.listenerCount("vault-changed")).toBe(1));
    rerender({ fn: second });
    ipc.emit("vault-changed", 1);
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith(expect.objectContaining({ payload: 1 }));
    expect(ipc.callsOf("plugin:event|listen")).toHaveLength(1);
  });
});
