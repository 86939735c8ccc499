/**
 * A component whose code is not needed for the window's first screen: it is fetched when first
 * rendered or when `preload` is called (the start-up loads such parts once the first rows are
 * shown), with `fallback` in its place meanwhile. A part rendered after its code has arrived
 * renders at once, with no fallback in between.
 */
import {
  lazy,
  Suspense,
  useState,
  useSyncExternalStore,
  type ComponentType,
  type ReactNode,
} from "react";

export type LazyPart<P extends object> = ComponentType<P> & {
  /** Fetches the part's code; settles once it can render at once. */
  preload: () => Promise<unknown>;
  /** Whether the part's code has arrived (asking does not fetch it). */
  isLoaded: () => boolean;
  /** Calls `listener` when the part's code arrives; gives back the unsubscribe. */
  onLoaded: (listener: () => void) => () => void;
};

export function lazyPart<P extends object>(
  load: () => Promise<ComponentType<P>>,
  fallback: (props: P) => ReactNode = () => null,
): LazyPart<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const listeners = new Set<() => void>();
  const fetchCode = () =>
    (loading ??= load().then((component) => {
      loaded = component;
      for (const listener of listeners) listener();
      return component;
    }));
  const Deferred = lazy(() => fetchCode().then((component) => ({ default: component })));

  function Part(props: P) {
    // Chosen once per mount: switching between the two would mount the part again.
    const [Ready] = useState(() => loaded);
    if (Ready) return <Ready {...props} />;
    return (
      <Suspense fallback={fallback(props)}>
        <Deferred {...props} />
      </Suspense>
    );
  }
  return Object.assign(Part, {
    preload: fetchCode,
    isLoaded: () => loaded !== null,
    onLoaded: (listener: () => void) => {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  });
}

/**
 * Whether `part`'s code has arrived, following its arrival; unlike rendering the part, this
 * does not fetch it.
 */
export function usePartLoaded(part: Pick<LazyPart<object>, "isLoaded" | "onLoaded">): boolean {
  return useSyncExternalStore(part.onLoaded, part.isLoaded);
}

/** Fetches the code of those of `components` that are lazy parts, one after another. */
export async function preloadParts(components: Iterable<unknown>): Promise<void> {
  for (const component of components) {
    if (typeof component === "function" && "preload" in component) {
      await (component as LazyPart<object>).preload();
    }
  }
}
