import { startTransition, useEffect, useState } from "react";

const afterPaint = (run: () => void) => {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const frame = requestAnimationFrame(() => {
    timer = setTimeout(run);
  });
  return () => {
    cancelAnimationFrame(frame);
    if (timer !== undefined) clearTimeout(timer);
  };
};

/**
 * How many of `total` items to render: `first` at once, then `step` more after each paint until
 * all are. A long view so shows what is in sight first, and no single render of its remainder
 * holds the page for long. While `held`, the rest waits (for work that is to come first).
 */
export function useRevealedCount(total: number, first: number, step: number, held = false): number {
  const [limit, setLimit] = useState(first);
  useEffect(() => {
    if (held || limit >= total) return;
    return afterPaint(() => startTransition(() => setLimit((shown) => shown + step)));
  }, [limit, total, step, held]);
  return Math.min(total, limit);
}
