/** The deep-link extension: the quorla:// links the application was opened with. */
import { invoke } from "../ipc";
import { listen, type UnlistenFn } from "./events";

export const DEEP_LINK_EVENT = "deep-link://new-url";

/** The links of the current start (or the last hand-over), or null when there are none. */
export function currentDeepLinks(): Promise<string[] | null> {
  return invoke<string[] | null>("plugin:deep-link|get_current");
}

/** Calls `handler` with each batch of links opened while the page runs. */
export function onDeepLinks(handler: (urls: string[]) => void): Promise<UnlistenFn> {
  return listen<string[]>(DEEP_LINK_EVENT, (event) => handler(event.payload));
}
