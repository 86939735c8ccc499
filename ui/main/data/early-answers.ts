import type { Result } from "../../shared/bindings";

declare global {
  interface Window {
    /** The answers `public/startup/lists.js` asked for as the main page started, by command. */
    __QUORLA_EARLY_ANSWERS__?: Partial<Record<string, Promise<unknown>>>;
  }
}

/**
 * The answer to `command` that the main page asked for as it started, as the bindings give
 * answers, and only once: the first fetch of a list takes it, every later one asks anew.
 * Undefined when there is none (another page, or taken already).
 */
export function takeEarlyAnswer<T, E>(command: string): Promise<Result<T, E | string>> | undefined {
  const answers = window.__QUORLA_EARLY_ANSWERS__;
  const answer = answers?.[command];
  if (!answers || !answer) return undefined;
  delete answers[command];
  return answer.then(
    (data): Result<T, E | string> => ({ status: "ok", data: data as T }),
    (error: unknown): Result<T, E | string> => {
      // As the bindings do: an Error means the call could not be carried out at all.
      if (error instanceof Error) throw error;
      return { status: "error", error: error as E | string };
    },
  );
}
