import type { InvokeArgs, QuorlaIpc } from "../shared/ipc";
import type { EventTarget } from "../shared/platform/events";

type Handler = (args: InvokeArgs) => unknown;

interface Listener {
  event: string;
  target: EventTarget;
  handler: number;
  eventId: number;
}

// Ids count on across the fakes of one test file: a module that keeps callbacks from an earlier
// test (a menu installed before) may release them into a later test's fake.
let nextId = 1;

/**
 * A stand-in for the native page interface. Command handlers answer by returning a value; a
 * handler that throws makes the command reject with exactly what it threw, as the native side
 * does with its error values.
 */
export class FakeIpc implements QuorlaIpc {
  readonly calls: { cmd: string; args: InvokeArgs }[] = [];
  readonly metadata: { currentWindow: { label: string } };
  readonly os: { platform: string };
  readonly #handlers = new Map<string, Handler>();
  readonly #callbacks = new Map<number, { fn: (payload: unknown) => void; once: boolean }>();
  readonly #listeners: Listener[] = [];
  readonly #waiting = new WeakMap<object, Record<string, string>>();
  /** How many members `deferMembers` made wait have been decoded since. */
  decodes = 0;

  constructor(label = "main", platform = "linux") {
    this.metadata = { currentWindow: { label } };
    this.os = { platform };
    this.on("plugin:event|listen", (args) => {
      const eventId = nextId++;
      this.#listeners.push({
        event: args.event as string,
        target: args.target as EventTarget,
        handler: args.handler as number,
        eventId,
      });
      return eventId;
    });
    this.on("plugin:event|unlisten", (args) => {
      const index = this.#listeners.findIndex((l) => l.eventId === args.eventId);
      if (index >= 0) this.#listeners.splice(index, 1);
      return null;
    });
    this.on("plugin:event|emit", (args) => {
      this.emit(args.event as string, args.payload);
      return null;
    });
  }

  on(cmd: string, handler: Handler): this {
    this.#handlers.set(cmd, handler);
    return this;
  }

  invoke(cmd: string, args: InvokeArgs = {}): Promise<unknown> {
    // Recorded as the transport carries it: as JSON (channels become their id text). As the
    // page interface does, a request it cannot serialise is refused, never sent.
    let carried: InvokeArgs;
    try {
      carried = JSON.parse(JSON.stringify(args)) as InvokeArgs;
    } catch (error) {
      return Promise.reject(error instanceof Error ? error : new Error(String(error)));
    }
    this.calls.push({ cmd, args: carried });
    const handler = this.#handlers.get(cmd);
    if (!handler) return Promise.reject(`Command ${cmd} not found`);
    return new Promise((resolve, reject) => {
      try {
        Promise.resolve(handler(args)).then(resolve, reject);
      } catch (error) {
        reject(error);
      }
    });
  }

  /**
   * Makes the named members of each record wait to be decoded until first read, as the page
   * interface does with the long texts of a large answer; answers the same records.
   */
  deferMembers<T extends object>(records: T[], names: readonly string[]): T[] {
    for (const record of records) {
      const members: Record<string, string> = Object.create(null) as Record<string, string>;
      this.#waiting.set(record, members);
      for (const name of names) {
        members[name] = JSON.stringify((record as Record<string, unknown>)[name]);
        const settle = (value: unknown) => {
          delete members[name];
          Object.defineProperty(record, name, {
            value,
            writable: true,
            enumerable: true,
            configurable: true,
          });
        };
        Object.defineProperty(record, name, {
          enumerable: true,
          configurable: true,
          get: () => {
            const text = members[name];
            this.decodes += 1;
            const value: unknown = JSON.parse(text);
            settle(value);
            return value;
          },
          set: settle,
        });
      }
    }
    return records;
  }

  undecodedMembers(record: unknown): Readonly<Record<string, string>> | undefined {
    if (typeof record !== "object" || record === null) return undefined;
    const members = this.#waiting.get(record);
    return members && Object.keys(members).length > 0 ? members : undefined;
  }

  transformCallback(fn: (payload: unknown) => void, once = false): number {
    const id = nextId++;
    this.#callbacks.set(id, { fn, once });
    return id;
  }

  unregisterCallback(id: number): void {
    this.#callbacks.delete(id);
  }

  /** Delivers an event as the native side would, to the listeners whose target admits `label`. */
  emit(event: string, payload: unknown, label = this.metadata.currentWindow.label): void {
    for (const listener of [...this.#listeners]) {
      if (listener.event !== event) continue;
      if (listener.target.kind !== "Any" && listener.target.label !== label) continue;
      const callback = this.#callbacks.get(listener.handler);
      if (!callback) continue;
      if (callback.once) this.#callbacks.delete(listener.handler);
      callback.fn({ event, id: listener.eventId, payload });
    }
  }

  /** Hands a raw payload to a registered callback, as the native side does for channels. */
  callback(id: number, payload: unknown): void {
    this.#callbacks.get(id)?.fn(payload);
  }

  listenerCount(event: string): number {
    return this.#listeners.filter((l) => l.event === event).length;
  }

  callbackCount(): number {
    return this.#callbacks.size;
  }

  callsOf(cmd: string): InvokeArgs[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }
}

export function installFakeIpc(label = "main", platform = "linux"): FakeIpc {
  const fake = new FakeIpc(label, platform);
  window.__QUORLA_IPC__ = fake;
  return fake;
}
