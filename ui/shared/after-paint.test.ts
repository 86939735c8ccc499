import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AFTER_PAINT_DEADLINE_MS, AfterPaintQueue } from "./after-paint";
import { flushBeforeClose, onBeforeClose } from "./before-close";
import { logger } from "./logger";

describe("AfterPaintQueue", () => {
  let handled: string[];
  let queue: AfterPaintQueue<string>;

  beforeEach(() => {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"],
    });
    handled = [];
    queue = new AfterPaintQueue((item) => handled.push(item));
  });
  afterEach(() => {
    queue.flush();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it("hands each item over on its own, in order, in the turn after the next frame", () => {
    queue.put("a");
    queue.put("b");
    expect(handled).toEqual([]);
    expect(queue.pending).toBe(true);
    // The frame's callbacks run first; the items wait for the turn after it.
    vi.advanceTimersToNextFrame();
    expect(handled).toEqual([]);
    // (A timer set from within a fake timer's callback is due a millisecond later.)
    vi.advanceTimersByTime(1);
    expect(handled).toEqual(["a", "b"]);
    expect(queue.pending).toBe(false);

    queue.put("c");
    vi.advanceTimersToNextFrame();
    vi.advanceTimersByTime(1);
    expect(handled).toEqual(["a", "b", "c"]);
    // Nothing is handed over twice, whatever fires later.
    vi.advanceTimersByTime(AFTER_PAINT_DEADLINE_MS * 2);
    expect(handled).toEqual(["a", "b", "c"]);
  });

  it("hands the items over by the deadline when no frame comes", () => {
    vi.spyOn(globalThis, "requestAnimationFrame").mockImplementation(() => 0);
    queue.put("a");
    vi.advanceTimersByTime(AFTER_PAINT_DEADLINE_MS - 1);
    expect(handled).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(handled).toEqual(["a"]);
  });

  it("flush hands over what waits at once, and the scheduled turn then finds nothing", () => {
    queue.put("a");
    queue.put("b");
    queue.flush();
    expect(handled).toEqual(["a", "b"]);
    queue.put("c");
    vi.advanceTimersByTime(AFTER_PAINT_DEADLINE_MS);
    expect(handled).toEqual(["a", "b", "c"]);
  });

  it("hands over before the page goes, after the flushes registered before the first item", () => {
    // An editor's flush, registered long before, reports its last edit into the queue.
    const unregister = onBeforeClose(() => queue.put("last edit"));
    queue.put("typed");
    flushBeforeClose();
    unregister();
    expect(handled).toEqual(["typed", "last edit"]);
    vi.advanceTimersByTime(AFTER_PAINT_DEADLINE_MS);
    expect(handled).toEqual(["typed", "last edit"]);
  });

  it("once closed hands each item over as it comes, and queues again once opened", () => {
    queue.put("a");
    queue.close();
    expect(handled).toEqual(["a"]);
    queue.put("b");
    expect(handled).toEqual(["a", "b"]);
    queue.open();
    queue.put("c");
    expect(handled).toEqual(["a", "b"]);
    vi.advanceTimersByTime(AFTER_PAINT_DEADLINE_MS);
    expect(handled).toEqual(["a", "b", "c"]);
  });

  it("goes on with the later items when one fails", () => {
    const error = vi.spyOn(logger, "error").mockImplementation(() => {});
    const failing = new AfterPaintQueue<string>((item) => {
      if (item === "bad") throw new Error("no");
      handled.push(item);
    });
    failing.put("bad");
    failing.put("good");
    failing.flush();
    expect(handled).toEqual(["good"]);
    expect(error).toHaveBeenCalledTimes(1);
  });
});
