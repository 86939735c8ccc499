/** The self-update extension: a check against the release manifest, then download and install. */
import { Channel, invoke } from "../ipc";

/** A newer release the check found; `rid` names it for the download. */
export interface AvailableUpdate {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** The newer release, or null when the running version is the latest. */
export function checkForUpdate(): Promise<AvailableUpdate | null> {
  return invoke<AvailableUpdate | null>("plugin:updater|check");
}

/** Downloads the release, checks its signature and installs it; progress goes to `onEvent`. */
export function downloadAndInstall(
  update: AvailableUpdate,
  onEvent: (event: DownloadEvent) => void = () => {},
): Promise<void> {
  return invoke<void>("plugin:updater|download_and_install", {
    onEvent: new Channel<DownloadEvent>(onEvent),
    rid: update.rid,
  });
}
