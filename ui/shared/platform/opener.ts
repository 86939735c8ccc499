/**
 * The opener extension: outside addresses and files in their default applications. The native
 * side checks each address against the window's allowed schemes.
 */
import { invoke } from "../ipc";

export function openUrl(url: string): Promise<void> {
  return invoke<void>("plugin:opener|open_url", { url });
}

export function openPath(path: string): Promise<void> {
  return invoke<void>("plugin:opener|open_path", { path });
}

/** Shows the files in the system's file manager, selected. */
export function revealItemsInDir(paths: string[]): Promise<void> {
  return invoke<void>("plugin:opener|reveal_item_in_dir", { paths });
}
