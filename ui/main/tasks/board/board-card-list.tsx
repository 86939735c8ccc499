import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { Task } from "../../../shared/bindings";
import { followScrollMargin, scrollParentOf, VIRTUALIZE_FROM } from "../sortable-task-list";

/** A board card's usual height with the gap below it, until it is measured. */
const CARD_HEIGHT_PX = 72;

// The board's row scrolls sideways only; the view's region around it scrolls the columns.
const boardScroller = (list: HTMLElement | null) =>
  scrollParentOf(list?.closest<HTMLElement>("[data-board-row]") ?? null);

/**
 * The cards of a column (or lane, or a day of the week grid), one below the other. A long
 * column renders only the cards near the visible part of the view: every card is a task item
 * with its menus, and a board of thousands would otherwise take seconds to show.
 */
export function BoardCardList({
  tasks,
  keyOf = (task) => task.id,
  renderCard,
  scrollRegionOf = boardScroller,
  virtualizeFrom = VIRTUALIZE_FROM,
  revealKey = null,
  cardHeight = CARD_HEIGHT_PX,
  overscan = 4,
  topEstimate = 0,
}: {
  tasks: readonly Task[];
  keyOf?: (task: Task) => string;
  renderCard: (task: Task, index: number) => ReactNode;
  /** The region that scrolls the list up and down. */
  scrollRegionOf?: (list: HTMLElement | null) => HTMLElement | null;
  /** How many cards make a list long. */
  virtualizeFrom?: number;
  /** The card to bring into view when it is not rendered, such as a new card opening its title. */
  revealKey?: string | null;
  /**
   * A card's usual height in pixels with the gap below it, until it is measured: the first
   * render holds the cards this height fills the window with.
   */
  cardHeight?: number;
  /** Cards rendered beyond each end of the visible part of a long list. */
  overscan?: number;
  /**
   * How far below the window's top the list starts, in pixels, until it is measured: the first
   * render then holds only the cards the window has room for below it.
   */
  topEstimate?: number;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  const virtual = tasks.length >= virtualizeFrom;
  const [scrollMargin, setScrollMargin] = useState(0);
  const marginRef = useRef(0);
  const scroller = () => scrollRegionOf(listRef.current);
  // The pages are not built with the React compiler, so nothing here is memoised behind its back.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: tasks.length,
    enabled: virtual,
    getScrollElement: scroller,
    estimateSize: () => cardHeight,
    getItemKey: (index) => keyOf(tasks[index]),
    overscan,
    scrollMargin,
    // Until its region is measured, the list takes it for the window: the first render then
    // holds the cards in sight, instead of none and a second render for them once measured.
    initialRect: { width: innerWidth, height: Math.max(0, innerHeight - topEstimate) },
  });
  useLayoutEffect(() => {
    const list = listRef.current;
    const region = scrollRegionOf(list);
    if (!virtual || !list || !region) return;
    return followScrollMargin(list, region, marginRef, setScrollMargin);
  }, [virtual, scrollRegionOf]);

  const revealIndex =
    revealKey === null ? -1 : tasks.findIndex((task) => keyOf(task) === revealKey);
  useLayoutEffect(() => {
    if (!virtual || revealIndex < 0) return;
    if (virtualizer.getVirtualItems().some((item) => item.index === revealIndex)) return;
    virtualizer.scrollToIndex(revealIndex, { align: "auto" });
  }, [virtual, revealIndex, virtualizer]);

  if (!virtual) return <>{tasks.map(renderCard)}</>;
  return (
    <div ref={listRef} className="relative" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((item) => (
        <div
          key={item.key}
          ref={virtualizer.measureElement}
          data-index={item.index}
          className="absolute inset-x-0 top-0 pb-1.5"
          style={{ transform: `translateY(${item.start - scrollMargin}px)` }}
        >
          {renderCard(tasks[item.index], item.index)}
        </div>
      ))}
    </div>
  );
}
