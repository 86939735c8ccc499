import { renderHook, waitFor } from "@testing-library/react";
import type { QueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { queryWrapper } from "../../test/query-wrapper";
import { createQueryClient } from "./query-client";
import { vaultKeys } from "./keys";
import { commands } from "../../shared/bindings";
import { taskUpdate, useTasks } from "./tasks";
import { useVaultSync } from "./sync";

vi.mock("sonner", async () => ({ toast: (await import("../../test/toast-mock")).toastMock() }));

describe("vault sync", () => {
  let ipc: FakeIpc;
  let client: QueryClient;
  let disk: ReturnType<typeof task>[];

  beforeEach(() => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    vi.setSystemTime(10_000_000);
    ipc = installFakeIpc();
    client = createQueryClient();
    disk = [task("a")];
    ipc.on("list_tasks", () => disk).on("refresh_vault", () => null);
    vi.mocked(toast.error).mockClear();
  });
  afterEach(() => {
    client.clear();
    vi.useRealTimers();
  });

  async function mounted() {
    const view = renderHook(
      () => {
        useVaultSync();
        return useTasks();
      },
      { wrapper: queryWrapper(client) },
    );
    await waitFor(() => expect(view.result.current.data).toHaveLength(1));
    await waitFor(() => expect(ipc.listenerCount("vault-changed")).toBe(1));
    return view;
  }

  it.each([0, 50, 300, 2_000])(
    "an event %i ms after an own change refreshes and refetches the lists",
    async (after) => {
      ipc.on("update_task", () => ({ ...task("a"), title: "Mine" }));
      const { result } = await mounted();
      await commands.updateTask(taskUpdate("a", { title: "Mine" }));
      await vi.advanceTimersByTimeAsync(after);
      disk = [task("a"), task("b")];
      ipc.emit("vault-changed", null);
      await waitFor(() => expect(ipc.callsOf("refresh_vault")).toHaveLength(1));
      await waitFor(() => expect(result.current.data).toHaveLength(2));
      expect(ipc.callsOf("list_tasks")).toHaveLength(2);
    },
  );

  it("stays silent and keeps the lists when the refresh fails", async () => {
    const { result } = await mounted();
    ipc.on("refresh_vault", () => {
      throw { type: "notConfigured", message: "Vault not initialized" };
    });
    ipc.emit("vault-changed", null);
    await waitFor(() => expect(ipc.callsOf("refresh_vault")).toHaveLength(1));
    await vi.advanceTimersByTimeAsync(50);
    expect(ipc.callsOf("list_tasks")).toHaveLength(1);
    expect(result.current.data).toHaveLength(1);
    expect(toast.error).not.toHaveBeenCalled();
    expect(client.getQueryState(vaultKeys.tasks())?.isInvalidated).toBe(false);
  });

  it("stops listening on unmount", async () => {
    const { unmount } = await mounted();
    unmount();
    expect(ipc.listenerCount("vault-changed")).toBe(0);
    ipc.emit("vault-changed", null);
    expect(ipc.callsOf("refresh_vault")).toHaveLength(0);
  });
});
