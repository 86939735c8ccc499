import { invoke } from "../ipc";

/** Asks the user for one directory with the system's chooser; null when cancelled. */
export function chooseDirectory(defaultPath?: string | null): Promise<string | null> {
  const options: Record<string, unknown> = { directory: true, multiple: false };
  if (defaultPath) options.defaultPath = defaultPath;
  return invoke<string | null>("plugin:dialog|open", { options });
}
