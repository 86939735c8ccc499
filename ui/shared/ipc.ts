/**
 * The page's side of the native page interface: commands, callbacks and channels (events and
 * the window handle are in platform/). Only the data layer, the commands, the start-up and the
 * platform wrappers talk to the native side through here (an ESLint rule keeps it so).
 */

export type InvokeArgs = Record<string, unknown>;

/** What the native side injects at document start as a frozen `window.__QUORLA_IPC__`. */
export interface QuorlaIpc {
  invoke(cmd: string, args?: InvokeArgs, options?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (payload: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  /** The members of a record from a large answer still waiting to be decoded (see below). */
  undecodedMembers?(record: unknown): Readonly<Record<string, string>> | undefined;
  metadata: { currentWindow: { label: string } };
  os: { platform: string };
}

declare global {
  interface Window {
    __QUORLA_IPC__?: QuorlaIpc;
  }
}

export function pageInterface(): QuorlaIpc {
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
  // The page interface serialises the request once and rejects one it cannot serialise (which
  // would otherwise never settle): a note's whole text goes on each keystroke, so not twice.
  return (await pageInterface().invoke(cmd, args, options)) as T;
}

export function transformCallback<T>(fn: (payload: T) => void, once = false): number {
  return pageInterface().transformCallback(fn as (payload: unknown) => void, once);
}

export function unregisterCallback(id: number): void {
  pageInterface().unregisterCallback(id);
}

/**
 * A large answer's long texts (a task's note) are decoded when first read. These are the members
 * of one of its records that have not been read yet, each as its JSON text, by name: two equal
 * texts are equal values, so records can be compared without decoding them. Undefined when the
 * record has none.
 */
export function undecodedMembers(record: unknown): Readonly<Record<string, string>> | undefined {
  return window.__QUORLA_IPC__?.undecodedMembers?.(record);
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
