import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useRef, useState, type ReactNode } from "react";
import type { Task } from "../../../shared/bindings";
import { scrollParentOf, VIRTUALIZE_FROM } from "../sortable-task-list";

/** A card's usual height with the gap below it, until it is measured. */
const CARD_HEIGHT_PX = 72;

/**
 * The cards of a column (or lane), one below the other. A long column renders only the cards
 * near the visible part of the view: every card is a task item with its menus and a drag
 * target, and a board of thousands would otherwise take seconds to show.
 */
export function BoardCardList({
  tasks,
  keyOf = (task) => task.id,
  renderCard,
}: {
  tasks: readonly Task[];
  keyOf?: (task: Task) => string;
  renderCard: (task: Task, index: number) => ReactNode;
}) {
  const listRef = useRef<HTMLDivElement>(null);
  const virtual = tasks.length >= VIRTUALIZE_FROM;
  const [scrollMargin, setScrollMargin] = useState(0);
  // The board's row scrolls sideways only; the view's region around it scrolls the columns.
  const scroller = () => scrollParentOf(listRef.current?.closest("[data-board-row]") ?? null);
  // The pages are not built with the React compiler, so nothing here is memoised behind its back.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer({
    count: tasks.length,
    enabled: virtual,
    getScrollElement: scroller,
    estimateSize: () => CARD_HEIGHT_PX,
    getItemKey: (index) => keyOf(tasks[index]),
    overscan: 4,
    scrollMargin,
  });
  useLayoutEffect(() => {
    const list = listRef.current;
    const region = scroller();
    if (!virtual || !list || !region) return;
    const measure = () =>
      setScrollMargin(
        list.getBoundingClientRect().top - region.getBoundingClientRect().top + region.scrollTop,
      );
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(region);
    if (region.firstElementChild) observer.observe(region.firstElementChild);
    return () => observer.disconnect();
  }, [virtual]);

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
