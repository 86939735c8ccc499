/**
 * Events between the native side and the pages: listening (with an unlisten function) and
 * emitting to every window.
 */
import { invoke, transformCallback, unregisterCallback } from "../ipc";

export type EventTarget =
  { kind: "Any" } | { kind: "AnyLabel"; label: string } | { kind: "Window"; label: string };

export interface IpcEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type UnlistenFn = () => void;

export interface ListenOptions {
  /** Only events for this window label; every window's events when absent. */
  target?: string | EventTarget;
}

function toTarget(target: ListenOptions["target"]): EventTarget {
  if (target === undefined) return { kind: "Any" };
  if (typeof target === "string") return { kind: "AnyLabel", label: target };
  return target;
}

/** Listens to an event; resolves to the function that stops listening. */
export async function listen<T>(
  event: string,
  handler: (event: IpcEvent<T>) => void,
  options: ListenOptions = {},
): Promise<UnlistenFn> {
  const callbackId = transformCallback<IpcEvent<T>>(handler);
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", {
      event,
      target: toTarget(options.target),
      handler: callbackId,
    });
  } catch (error) {
    unregisterCallback(callbackId);
    throw error;
  }
  return () => {
    unregisterCallback(callbackId);
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/** Sends an event to the listeners of that name in every window. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload });
}
