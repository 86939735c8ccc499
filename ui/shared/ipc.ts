/**
 * The page's side of the native page interface: commands, callbacks, channels, events and the
 * handle of the page's own window. Everything that talks to the native side goes through here.
 */

export type InvokeArgs = Record<string, unknown>;

/** What the native side injects at document start as a frozen `window.__QUORLA_IPC__`. */
export interface QuorlaIpc {
  invoke(cmd: string, args?: InvokeArgs, options?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  metadata: { currentWindow: { label: string } };
  os: { platform: string };
}

declare global {
  interface Window {
    __QUORLA_IPC__?: QuorlaIpc;
  }
}

function pageInterface(): QuorlaIpc {
  const ipc = window.__QUORLA_IPC__;
  if (!ipc) throw new Error("The native page interface is not available");
  return ipc;
}

/** The platform name the native side reports ("linux", "macos", "windows", ...); "" outside the app. */
export function platformName(): string {
  return window.__QUORLA_IPC__?.os.platform ?? "";
}

/**
 * Sends one command. Resolves to the JSON answer; rejects with the command's error value itself
 * (a text or a tagged record), or with an Error when the request cannot be carried out at all.
 */
export async function invoke<T>(
  cmd: string,
  args: InvokeArgs = {},
  options?: Record<string, unknown>,
): Promise<T> {
  const ipc = pageInterface();
  // A message the transport cannot serialise would never settle: refuse it here instead.
  try {
    JSON.stringify(args);
  } catch (cause) {
    throw new Error(`Arguments of ${cmd} cannot be serialised`, { cause });
  }
  return (await ipc.invoke(cmd, args, options)) as T;
}

export function transformCallback<T>(fn: (payload: T) => void, once = false): number {
  return pageInterface().transformCallback(fn as (payload: unknown) => void, once);
}

export function unregisterCallback(id: number): void {
  pageInterface().unregisterCallback(id);
}

type ChannelMessage<T> = { index: number; message: T } | { index: number; end: true };

/**
 * An ordered stream of messages from one command back to one handler. The native side numbers
 * its messages; ones that arrive early wait until their predecessors have been handed over.
 */
export class Channel<T = unknown> {
  readonly id: number;
  onmessage: (message: T) => void = () => {};
  #next = 0;
  #pending = new Map<number, ChannelMessage<T>>();

  constructor(onmessage?: (message: T) => void) {
    if (onmessage) this.onmessage = onmessage;
    this.id = transformCallback<ChannelMessage<T>>((raw) => this.#receive(raw));
  }

  #receive(raw: ChannelMessage<T>): void {
    this.#pending.set(raw.index, raw);
    for (let item = this.#pending.get(this.#next); item; item = this.#pending.get(this.#next)) {
      this.#pending.delete(this.#next);
      this.#next += 1;
      if ("end" in item) {
        unregisterCallback(this.id);
        return;
      }
      this.onmessage(item.message);
    }
  }

  toJSON(): string {
    return `__CHANNEL__:${this.id}`;
  }
}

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

/** Shell events of one window, delivered to that window's own listeners. */
export const WINDOW_EVENTS = {
  resized: "quorla://resize",
  focus: "quorla://focus",
  blur: "quorla://blur",
} as const;

export interface WindowHandle {
  readonly label: string;
  close(): Promise<void>;
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  maximize(): Promise<void>;
  unmaximize(): Promise<void>;
  isFullscreen(): Promise<boolean>;
  setFullscreen(value: boolean): Promise<void>;
  unminimize(): Promise<void>;
  setFocus(): Promise<void>;
  onResized(handler: (event: IpcEvent<unknown>) => void): Promise<UnlistenFn>;
  onFocusChanged(handler: (event: IpcEvent<boolean>) => void): Promise<UnlistenFn>;
}

/** The handle of the page's own window; its label comes from the page interface's metadata. */
export function getCurrentWindow(): WindowHandle {
  const label = pageInterface().metadata.currentWindow.label;
  const call = <T>(command: string, extra: InvokeArgs = {}) =>
    invoke<T>(`plugin:window|${command}`, { label, ...extra });
  const own: EventTarget = { kind: "Window", label };
  return {
    label,
    close: () => call("close"),
    minimize: () => call("minimize"),
    toggleMaximize: () => call("toggle_maximize"),
    isMaximized: () => call<boolean>("is_maximized"),
    maximize: () => call("maximize"),
    unmaximize: () => call("unmaximize"),
    isFullscreen: () => call<boolean>("is_fullscreen"),
    setFullscreen: (value) => call("set_fullscreen", { value }),
    unminimize: () => call("unminimize"),
    setFocus: () => call("set_focus"),
    onResized: (handler) => listen(WINDOW_EVENTS.resized, handler, { target: own }),
    async onFocusChanged(handler) {
      const onFocus = await listen<unknown>(
        WINDOW_EVENTS.focus,
        (event) => handler({ ...event, payload: true }),
        { target: own },
      );
      let onBlur: UnlistenFn;
      try {
        onBlur = await listen<unknown>(
          WINDOW_EVENTS.blur,
          (event) => handler({ ...event, payload: false }),
          { target: own },
        );
      } catch (error) {
        onFocus();
        throw error;
      }
      return () => {
        onFocus();
        onBlur();
      };
    },
  };
}
