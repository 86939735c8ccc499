import { writeClipboardText } from "../../shared/platform/clipboard";

/**
 * Puts a text on the system clipboard through the page's clipboard. The web view allows that
 * only while the page handles a user's gesture, which a native menu's click is not: then the
 * clipboard extension writes it instead.
 */
export async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    await writeClipboardText(text);
  }
}
