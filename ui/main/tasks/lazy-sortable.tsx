/**
 * Sortable items (a list's rows, a board's cards) that join their drag context only when a drag
 * needs them: the item pressed, and every item while a drag is under way around it. Each
 * registration makes the drag library render its context and every registered item again, so a
 * view's first render is cheaper without them; once joined, an item stays registered, so that a
 * drop still eases the items into their new places.
 */
import { useDndMonitor, type Data } from "@dnd-kit/core";
import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import {
  createContext,
  useCallback,
  useContext,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
  type PointerEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { flushSync } from "react-dom";

const DragUnderwayContext = createContext(false);

/** Whether a drag is under way in the drag context around (inside a `DragUnderwayProvider`). */
export const useDragUnderway = () => useContext(DragUnderwayContext);

/** Tells the lazy items inside (within a `DndContext`) when a drag starts and ends. */
export function DragUnderwayProvider({ children }: { children: ReactNode }) {
  const [underway, setUnderway] = useState(false);
  useDndMonitor(
    useMemo(
      () => ({
        onDragStart: () => setUnderway(true),
        onDragEnd: () => setUnderway(false),
        onDragCancel: () => setUnderway(false),
      }),
      [],
    ),
  );
  return <DragUnderwayContext.Provider value={underway}>{children}</DragUnderwayContext.Provider>;
}

type PressListener = (event: PointerEvent<HTMLElement>) => void;

interface Look {
  transform: string | undefined;
  transition: string | undefined;
  isDragging: boolean;
}

const AT_REST: Look = { transform: undefined, transition: undefined, isDragging: false };

/**
 * The registration itself, mounted beside the item's element (it renders nothing): it hands
 * the item its press listener and how it is to look while sorted.
 */
function SortableRegistration({
  id,
  data,
  disabled,
  node,
  pressRef,
  onLook,
}: {
  id: string;
  data: Data;
  disabled: boolean;
  node: RefObject<HTMLDivElement | null>;
  pressRef: RefObject<PressListener | undefined>;
  onLook: (look: Look) => void;
}) {
  const { setNodeRef, listeners, transform, transition, isDragging } = useSortable({
    id,
    data,
    disabled,
  });
  // Before the press that mounted this is handed on, so in a layout effect, not a later one.
  useLayoutEffect(() => {
    setNodeRef(node.current);
    pressRef.current = listeners?.onPointerDown as PressListener | undefined;
  });
  const translate = CSS.Translate.toString(transform) ?? undefined;
  useLayoutEffect(
    () => onLook({ transform: translate, transition, isDragging }),
    [translate, transition, isDragging, onLook],
  );
  return null;
}

export interface LazySortable {
  /** The item's element. */
  ref: RefObject<HTMLDivElement | null>;
  /** The item's press: it registers the item first when it is not yet. */
  onPointerDown: (event: PointerEvent<HTMLDivElement>) => void;
  style: { transform: string | undefined; transition: string | undefined };
  isDragging: boolean;
  /** The registration, to render beside the item's element (after it). */
  parts: ReactNode;
}

/** `useSortable` for an item that registers once pressed or once a drag is under way. */
export function useLazySortable({
  id,
  data,
  disabled = false,
}: {
  id: string;
  data: Data;
  disabled?: boolean;
}): LazySortable {
  const underway = useDragUnderway();
  const [registered, setRegistered] = useState(false);
  if (underway && !registered) setRegistered(true);
  const [look, setLook] = useState(AT_REST);
  const onLook = useCallback(
    (next: Look) =>
      setLook((current) =>
        current.transform === next.transform &&
        current.transition === next.transition &&
        current.isDragging === next.isDragging
          ? current
          : next,
      ),
    [],
  );
  const node = useRef<HTMLDivElement | null>(null);
  const pressRef = useRef<PressListener | undefined>(undefined);
  const { transform, transition } = look;
  const style = useMemo(() => ({ transform, transition }), [transform, transition]);
  return {
    ref: node,
    onPointerDown: (event) => {
      if (!registered) flushSync(() => setRegistered(true));
      pressRef.current?.(event);
    },
    style,
    isDragging: look.isDragging,
    parts: registered && (
      <SortableRegistration
        id={id}
        data={data}
        disabled={disabled}
        node={node}
        pressRef={pressRef}
        onLook={onLook}
      />
    ),
  };
}
