import { useEffect, useState } from "react";
import { afterNextPaint } from "../../shared/after-paint";

/**
 * False in the first render and until the page has painted it, then true: what the first paint
 * can do without renders in the turn after it, so that the window's frame shows first.
 */
export function useAfterFirstPaint(): boolean {
  const [painted, setPainted] = useState(false);
  useEffect(() => {
    if (painted) return;
    return afterNextPaint(() => setPainted(true));
  }, [painted]);
  return painted;
}
