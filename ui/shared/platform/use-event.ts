import { useEffect, useRef } from "react";
import { listen, type IpcEvent, type ListenOptions } from "./events";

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
  useEffect(() => {
    let active = true;
    let unlisten: (() => void) | undefined;
    listen<T>(event, (e) => handlerRef.current(e), target === undefined ? {} : { target }).then(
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
    // The target is compared by value through its key.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [event, targetKey]);
}
