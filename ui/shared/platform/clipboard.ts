import { invoke } from "../ipc";

/** Puts a text on the system clipboard. */
export function writeClipboardText(text: string): Promise<void> {
  return invoke<void>("plugin:clipboard-manager|write_text", { text });
}
