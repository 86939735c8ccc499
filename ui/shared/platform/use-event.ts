import { useEffect, useRef } from "react";
import { listen, type IpcEvent, type ListenOptions, type UnlistenFn } from "./events";

/**
 * Starts an asynchronous subscription and yields the function that ends it. A subscription
 * that completes only after that is ended at once; one that fails leaves nothing to end.
 */
export function holdSubscription(subscribe: () => Promise<UnlistenFn>): () => void {
  let active = true;
  let unlisten: UnlistenFn | undefined;
  subscribe().then(
    (stop) => {
      if (active) unlisten = stop;
      else stop();
    },
    () => {},
  );
  return () => {
    active = false;
    unlisten?.();
  };
}

/**
 * Listens to an event while the component is mounted. A registration that completes only after
 * the unmount is undone at once; a registration that fails leaves the listener absent.
 */
export function useEventListener<T>(
  event: string,
  handler: (event: IpcEvent<T>) => void,
  options?: ListenOptions,
): void {
  const handlerRef = useRef(handler);
  useEffect(() => {
    handlerRef.current = handler;
  });
  const target = options?.target;
  const targetKey = JSON.stringify(target ?? null);
  useEffect(
    () =>
      holdSubscription(() =>
        listen<T>(event, (e) => handlerRef.current(e), target === undefined ? {} : { target }),
      ),
    // The target is compared by value through its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [event, targetKey],
  );
}
