import { createContext, useContext, useLayoutEffect, useRef, type RefObject } from "react";

interface RegionSize {
  width: number;
  height: number;
}

/**
 * The size of the region the view around scrolls in (the router's view body) as last laid out,
 * for the lists that lay out their first rows before they can measure where they are.
 */
const ViewRegionContext = createContext<RefObject<RegionSize | null> | null>(null);

export const ViewRegionProvider = ViewRegionContext;

/**
 * Follows the size of `element`'s region as the page lays it out: reading it never costs a
 * layout of its own.
 */
export function useRegionSize(
  element: RefObject<HTMLElement | null>,
): RefObject<RegionSize | null> {
  const size = useRef<RegionSize | null>(null);
  useLayoutEffect(() => {
    const region = element.current;
    if (!region) return;
    const observer = new ResizeObserver(() => {
      size.current = { width: region.clientWidth, height: region.clientHeight };
    });
    observer.observe(region);
    return () => observer.disconnect();
  }, [element]);
  return size;
}

/** The view region's last size, else (none laid out yet) the window's. */
export function useViewRegionRect(): () => RegionSize {
  const size = useContext(ViewRegionContext);
  return () => size?.current ?? { width: innerWidth, height: innerHeight };
}
