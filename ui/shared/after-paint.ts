/**
 * Work that a keystroke causes but its paint need not wait for: each item is handed over on its
 * own, in the order it was put, in the first turn of the event loop after the next paint. The
 * page paints the typed character first, and the work runs while the user is between keys.
 */
import { onBeforeClose } from "./before-close";
import { logger } from "./logger";

/** Schedules `run` once; answers its cancellation. */
export type Scheduler = (run: () => void) => () => void;

/**
 * The next paint is the frame after the next animation frame's callbacks. A page that is not
 * shown gets no frames: the deadline then hands the items over all the same.
 */
export const AFTER_PAINT_DEADLINE_MS = 100;

export const afterNextPaint: Scheduler = (run) => {
  let done = false;
  let turn: ReturnType<typeof setTimeout> | undefined;
  const once = () => {
    if (done) return;
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(turn);
    clearTimeout(deadline);
    run();
  };
  // A task queued from within the frame's callbacks runs once the frame is painted.
  const frame = requestAnimationFrame(() => {
    turn = setTimeout(once, 0);
  });
  const deadline = setTimeout(once, AFTER_PAINT_DEADLINE_MS);
  return () => {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(turn);
    clearTimeout(deadline);
  };
};

export class AfterPaintQueue<T> {
  readonly #handle: (item: T) => void;
  readonly #schedule: Scheduler;
  #items: T[] = [];
  #open = true;
  #cancel: (() => void) | undefined;
  #unregister: (() => void) | undefined;

  constructor(handle: (item: T) => void, schedule: Scheduler = afterNextPaint) {
    this.#handle = handle;
    this.#schedule = schedule;
  }

  /** Whether items wait to be handed over. */
  get pending(): boolean {
    return this.#items.length > 0;
  }

  /** Queues the item; once the queue is closed, hands it over at once. */
  put(item: T): void {
    this.#items.push(item);
    if (!this.#open) {
      this.flush();
      return;
    }
    if (this.#cancel) return;
    this.#cancel = this.#schedule(() => {
      this.#cancel = undefined;
      this.flush();
    });
    // Registered while items wait, so that it comes after whatever registered before it: an
    // editor's own flush before the page goes away may put the last edit here.
    this.#unregister = onBeforeClose(() => this.flush());
  }

  /**
   * Hands over what waits, and from now on each item as it comes: for whoever puts its last
   * items when its user has gone (an editor unmounting after the panel that queued its writes).
   */
  close(): void {
    this.#open = false;
    this.flush();
  }

  /** Queues items again after `close`. */
  open(): void {
    this.#open = true;
  }

  /** Hands over every waiting item now, in order. */
  flush(): void {
    this.#cancel?.();
    this.#cancel = undefined;
    this.#unregister?.();
    this.#unregister = undefined;
    const items = this.#items;
    this.#items = [];
    for (const item of items) {
      try {
        this.#handle(item);
      } catch (error) {
        // One that fails does not keep the later ones back.
        logger.error("Handling queued work failed", error);
      }
    }
  }
}
