/**
 * The two ways the window looks for a newer release: the menu's check, which only reports, and
 * the automatic check after start, which offers to install and restart.
 */
import { restartApp } from "../../shared/platform/process";
import { checkForUpdate, downloadAndInstall } from "../../shared/platform/updater";
import { finishPendingWrites } from "../data/pending-writes";
import { notify } from "../startup/notifications";

/** "Check for Updates...": a toast says what the check found; nothing is installed. */
export async function checkForUpdatesFromMenu(): Promise<void> {
  let update;
  try {
    update = await checkForUpdate();
  } catch {
    await notify.error("Update Check Failed", "Could not check for updates");
    return;
  }
  if (update) await notify.info("Update Available", `Version ${update.version} is available`);
  else await notify.success("Up to Date", "You are running the latest version");
}

function errorText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return JSON.stringify(error) ?? String(error);
}

/**
 * The check after start: silent when it fails or finds nothing; an offered release is
 * installed and the application restarted only when the user agrees to each.
 */
export async function runAutomaticUpdateCheck(): Promise<void> {
  let update;
  try {
    update = await checkForUpdate();
  } catch {
    return;
  }
  if (!update) return;
  const install = window.confirm(
    `Update available: ${update.version}\n\nWould you like to install this update now?`,
  );
  if (!install) return;
  try {
    await downloadAndInstall(update);
    const restart = window.confirm(
      "Update completed successfully!\n\nWould you like to restart the app now to use the new version?",
    );
    if (restart) {
      // The restart ends the page: the last edit and the writes on their way finish first.
      await finishPendingWrites();
      await restartApp();
    }
  } catch (error) {
    window.alert(
      `Update failed: There was a problem with the automatic download.\n\n${errorText(error)}`,
    );
  }
}
