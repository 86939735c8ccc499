import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fake-ipc";
import { task } from "../../test/fixtures";
import { queryClient } from "../data/query-client";
import { tasksQuery } from "../data/tasks";
import { FIRST_ROWS_WAIT_MS, untilFirstRows } from "./startup-parts";

describe("the wait for the first task rows", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ["setTimeout", "requestAnimationFrame"] });
  });
  afterEach(() => {
    queryClient.clear();
    vi.useRealTimers();
  });

  const settledAfter = async (wait: Promise<void>, ms: number) => {
    let settled = false;
    void wait.then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(ms);
    return settled;
  };

  it.each([
    { answer: "the tasks", reply: () => [task("a")] },
    {
      answer: "a failure",
      reply: () => {
        throw new Error("not configured");
      },
    },
  ])("settles a frame after $answer arrives", async ({ reply }) => {
    // Every call (a retry too) is answered once the gate opens.
    let answer = () => {};
    const gate = new Promise<void>((resolve) => (answer = resolve));
    ipc.on("list_tasks", () => gate.then(reply));
    const wait = untilFirstRows();
    expect(await settledAfter(wait, 100)).toBe(false);
    answer();
    expect(await settledAfter(wait, 1_100)).toBe(true);
    expect(ipc.callsOf("list_tasks").length).toBeGreaterThanOrEqual(1);
  });

  it("asks for no second list while the start's own is on its way", async () => {
    let answer = () => {};
    ipc.on(
      "list_tasks",
      () =>
        new Promise((resolve) => {
          answer = () => resolve([task("a")]);
        }),
    );
    void queryClient.prefetchQuery(tasksQuery());
    const wait = untilFirstRows();
    await vi.advanceTimersByTimeAsync(10);
    answer();
    expect(await settledAfter(wait, 100)).toBe(true);
    expect(ipc.callsOf("list_tasks")).toHaveLength(1);
  });

  it("gives up waiting for an answer that never comes", async () => {
    ipc.on("list_tasks", () => new Promise(() => {}));
    const wait = untilFirstRows();
    expect(await settledAfter(wait, FIRST_ROWS_WAIT_MS - 1)).toBe(false);
    expect(await settledAfter(wait, 1)).toBe(true);
  });
});
