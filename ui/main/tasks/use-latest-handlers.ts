import { useLayoutEffect, useMemo, useRef } from "react";

type Handlers = Record<string, (...args: never[]) => unknown>;

/**
 * Functions of fixed identity that call the latest of the given handlers: rows of a long list
 * get them as props and so render again only when their own data changes.
 */
export function useLatestHandlers<T extends Handlers>(handlers: T): T {
  const latest = useRef(handlers);
  useLayoutEffect(() => {
    latest.current = handlers;
  });
  const keys = Object.keys(handlers).sort().join(" ");
  return useMemo(() => {
    const stable: Record<string, unknown> = {};
    for (const key of keys.split(" "))
      stable[key] = (...args: never[]) => latest.current[key]?.(...args);
    return stable as T;
  }, [keys]);
}

/**
 * The same for a record whose handlers may be absent: an absent one stays absent (so that the
 * control it would drive stays read-only), and each present one gets a fixed identity.
 */
export function useLatestOptionalHandlers<T extends object>(handlers: T): T {
  const given = Object.fromEntries(
    Object.entries(handlers).filter(([, handler]) => typeof handler === "function"),
  ) as Handlers;
  return useLatestHandlers(given) as T;
}
